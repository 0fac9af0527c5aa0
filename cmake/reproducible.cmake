# The same bytes from the same sources, in whatever folder and at whatever
# time they are built.

# The release's time, which the packages' file times and the exe's link time
# carry: SOURCE_DATE_EPOCH when the builder sets it (as Debian's and the
# reproducible-builds checks do), else the date of the newest changelog entry,
# midnight UTC, so that a plain build is reproducible too.
function(keldoran_changelog_epoch changelog result)
  file(STRINGS "${changelog}" entry REGEX "^## [^ ]+ \\([0-9]+-[0-9]+-[0-9]+\\)$" LIMIT_COUNT 1)
  if(NOT entry MATCHES "\\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
    message(FATAL_ERROR "${changelog} has no release line '## VERSION (YYYY-MM-DD)'")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  # Days since 1970-01-01 in the proleptic Gregorian calendar, the year
  # counted from March so that the leap day comes last.
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${m} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR seconds "${days} * 86400")
  set(${result} ${seconds} PARENT_SCOPE)
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(KELDORAN_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  keldoran_changelog_epoch(${PROJECT_SOURCE_DIR}/CHANGELOG.md KELDORAN_SOURCE_DATE_EPOCH)
endif()
# Re-read when the changelog gains an entry.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # The source and build folders named relatively in __FILE__ and the debug
  # information (and so in the build id, which the stripped binary keeps).
  # The longer folder first for GCC, which tries the last one given first,
  # so that a build folder inside the sources keeps its own name.
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-ffile-prefix-map=/a=b KELDORAN_CXX_FILE_PREFIX_MAP)
  if(KELDORAN_CXX_FILE_PREFIX_MAP)
    set(maps "${PROJECT_SOURCE_DIR}=." "${PROJECT_BINARY_DIR}=build")
    string(LENGTH "${PROJECT_SOURCE_DIR}" source_length)
    string(LENGTH "${PROJECT_BINARY_DIR}" binary_length)
    if(source_length GREATER binary_length)
      list(REVERSE maps)
    endif()
    list(TRANSFORM maps PREPEND -ffile-prefix-map=)
    target_compile_options(keldoran_options INTERFACE ${maps})
  endif()
endif()

if(WIN32)
  # MinGW's linker stamps the exe with the time it runs, unless
  # SOURCE_DATE_EPOCH says which: the release's time instead.
  set_property(TARGET keldoran PROPERTY CXX_LINKER_LAUNCHER
    ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KELDORAN_SOURCE_DATE_EPOCH})
endif()
