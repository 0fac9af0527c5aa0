# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).

# The release's time for the members' times, unless the builder gives one.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KELDORAN_SOURCE_DATE_EPOCH})
endif()

# Another CPU's Debian package: the target's packages are unpacked in the
# sysroot, not installed, so dpkg-shlibdeps cannot find them. Its Depends are
# worked out as dpkg-shlibdeps works them out, from the symbols and shlibs
# files that scripts/setup --cross kept from those packages. A library the
# binary loads that a symbols file covers asks for its package from the
# newest version among those of the symbols the binary takes from it, and
# from at least the oldest version the file gives any of its symbols; so a
# binary asks for no newer C library than the calls it makes. A library no
# symbols file covers asks for what its package's shlibs line says.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_KELDORAN_CROSS_BINARY)
  # cpack sets no policies: the project's own, for IN_LIST and for quoted
  # words in if() taken as they are.
  cmake_policy(PUSH)
  cmake_policy(VERSION 3.20)
  foreach(file IN ITEMS "${CPACK_KELDORAN_SYMBOLS}" "${CPACK_KELDORAN_SHLIBS}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "No ${file}: run scripts/setup --cross again, which fills the sysroot anew")
    endif()
  endforeach()

  # The newest (relation gt) or the oldest (lt) of Debian versions, in
  # dpkg's order: 6.3+20220423 is newer than 6.3, 6.4-3~ older than 6.4-3.
  function(keldoran_extreme result relation)
    set(versions ${ARGN})
    list(REMOVE_DUPLICATES versions)
    set(extreme "")
    foreach(version IN LISTS versions)
      if(extreme STREQUAL "")
        set(extreme "${version}")
        continue()
      endif()
      execute_process(COMMAND dpkg --compare-versions "${version}" ${relation} "${extreme}" RESULT_VARIABLE status)
      if(status EQUAL 0)
        set(extreme "${version}")
      elseif(NOT status EQUAL 1)
        message(FATAL_ERROR "dpkg --compare-versions ${version} ${relation} ${extreme} failed: ${status}")
      endif()
    endforeach()
    set(${result} "${extreme}" PARENT_SCOPE)
  endfunction()

  # The libraries it loads, in the order the loader searches them for a symbol.
  execute_process(COMMAND ${CPACK_KELDORAN_OBJDUMP} -p ${CPACK_KELDORAN_CROSS_BINARY}
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
  list(TRANSFORM needed REPLACE "^NEEDED +" "")
  # The symbols it takes from them, as the symbols files name them:
  # name@VERSION, or name@Base without a version. objdump shows a version in
  # parentheses where it is not the library's default.
  execute_process(COMMAND ${CPACK_KELDORAN_OBJDUMP} -T ${CPACK_KELDORAN_CROSS_BINARY}
    OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\n[0-9a-f]+ .....D. \\*UND\\*\t[^\n]+" undefined "${table}")
  set(used "")
  foreach(entry IN LISTS undefined)
    if(NOT entry MATCHES "\t[0-9a-f]+ +(([^ ]+) +)?([^ ]+)$")
      message(FATAL_ERROR "Cannot read objdump's line: ${entry}")
    endif()
    set(version "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    string(REGEX REPLACE "^\\((.*)\\)$" "\\1" version "${version}")
    if(version STREQUAL "")
      set(version Base)
    endif()
    set(symbol "${name}@${version}")
    set("keldoran_used_${symbol}" TRUE)
    list(APPEND used "${symbol}")
  endforeach()

  # Each symbols file: a line "SONAME TEMPLATE" (TEMPLATE a Depends whose
  # #MINVER# stands for "(>= VERSION)"), its "| ALTERNATIVE" and
  # "* FIELD: VALUE" lines, then " name@VERSION MINVER [ALTERNATIVE'S NUMBER]"
  # for each symbol. A symbol given by a pattern or for some architectures
  # only ("(c++)", "(regex)", "(arch=...)" and the like, which dpkg resolves
  # when it installs the file) is not matched, so it raises no version.
  file(STRINGS "${CPACK_KELDORAN_SYMBOLS}" lines)
  set(covered "")
  set(soname "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ |*#][^ ]*) +(.+)$")
      set(soname "")
      list(FIND needed "${CMAKE_MATCH_1}" rank)
      if(rank GREATER_EQUAL 0 AND NOT CMAKE_MATCH_1 IN_LIST covered)
        set(soname "${CMAKE_MATCH_1}")
        list(APPEND covered "${soname}")
        set("keldoran_template_${soname}" "${CMAKE_MATCH_2}")
        set("keldoran_versions_${soname}" "")
      endif()
    elseif(NOT soname STREQUAL "" AND line MATCHES "^ ([^ (\"][^ ]*) +([^ ]+)( +([0-9]+))?$")
      set(symbol "${CMAKE_MATCH_1}")
      set(minver "${CMAKE_MATCH_2}")
      set(alternative "${CMAKE_MATCH_4}")
      if(alternative STREQUAL "")
        set(alternative 0)
      endif()
      # The oldest version is of the package's own Depends, not its alternatives'.
      if(alternative EQUAL 0 AND NOT DEFINED "keldoran_seen_${soname}_${minver}")
        set("keldoran_seen_${soname}_${minver}" TRUE)
        list(APPEND "keldoran_versions_${soname}" "${minver}")
      endif()
      # The first library loaded that has the symbol gives it.
      if(DEFINED "keldoran_used_${symbol}" AND
         (NOT DEFINED "keldoran_rank_${symbol}" OR rank LESS "${keldoran_rank_${symbol}}"))
        set("keldoran_rank_${symbol}" ${rank})
        set("keldoran_soname_${symbol}" "${soname}")
        set("keldoran_minver_${symbol}" "${minver}")
        set("keldoran_alternative_${symbol}" ${alternative})
      endif()
    endif()
  endforeach()
  foreach(soname IN LISTS covered)
    set("keldoran_wanted_${soname}" "")
  endforeach()
  foreach(symbol IN LISTS used)
    if(NOT DEFINED "keldoran_soname_${symbol}")
      continue()
    endif()
    set(soname "${keldoran_soname_${symbol}}")
    # Such a symbol (the C library's private ones) ties the binary to one
    # release of the package, in a Depends this does not write.
    if(NOT "${keldoran_alternative_${symbol}}" EQUAL 0)
      message(FATAL_ERROR "${CPACK_KELDORAN_CROSS_BINARY} uses ${symbol}, which ${soname}'s symbols file gives only with its alternative Depends number ${keldoran_alternative_${symbol}} (one release of the package), which is not written here")
    endif()
    list(APPEND "keldoran_wanted_${soname}" "${keldoran_minver_${symbol}}")
  endforeach()

  file(STRINGS "${CPACK_KELDORAN_SHLIBS}" shlibs)
  set(relations "")
  foreach(soname IN LISTS needed)
    if(soname IN_LIST covered)
      keldoran_extreme(oldest lt ${keldoran_versions_${soname}})
      keldoran_extreme(version gt ${oldest} ${keldoran_wanted_${soname}})
      set(found "${keldoran_template_${soname}}")
      if(version STREQUAL "")
        string(REPLACE "#MINVER#" "" found "${found}")
      else()
        string(REPLACE "#MINVER#" "(>= ${version})" found "${found}")
      endif()
    else()
      # libtinfo.so.6 is "libtinfo 6" there, ld-linux-aarch64.so.1 "ld-linux-aarch64 1".
      if(NOT soname MATCHES "^(.+)\\.so\\.([^ ]+)$")
        message(FATAL_ERROR "${CPACK_KELDORAN_CROSS_BINARY} loads ${soname}, which has no version")
      endif()
      set(wanted "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ")
      set(found "")
      foreach(line IN LISTS shlibs)
        string(FIND "${line}" "${wanted}" at)
        if(at EQUAL 0)
          string(LENGTH "${wanted}" length)
          string(SUBSTRING "${line}" ${length} -1 found)
          break()
        endif()
      endforeach()
      if(found STREQUAL "")
        message(FATAL_ERROR "No package in ${CPACK_KELDORAN_SYMBOLS} or ${CPACK_KELDORAN_SHLIBS} provides ${soname}")
      endif()
    endif()
    string(REPLACE "," ";" found "${found}")
    list(APPEND relations ${found})
  endforeach()

  # One relation for each package, from the newest version any library asks
  # for (libc.so.6 and the loader are both libc6's).
  set(packages "")
  set(others "")
  foreach(relation IN LISTS relations)
    string(STRIP "${relation}" relation)
    string(REGEX REPLACE " +" " " relation "${relation}")
    if(relation MATCHES "^([a-z0-9][a-z0-9.+-]*)( \\(>= ([^)]+)\\))?$")
      set(package "${CMAKE_MATCH_1}")
      if(NOT package IN_LIST packages)
        list(APPEND packages "${package}")
        set("keldoran_from_${package}" "")
      endif()
      if(NOT CMAKE_MATCH_3 STREQUAL "")
        list(APPEND "keldoran_from_${package}" "${CMAKE_MATCH_3}")
      endif()
    elseif(NOT relation STREQUAL "")
      list(APPEND others "${relation}")
    endif()
  endforeach()
  set(depends ${others})
  foreach(package IN LISTS packages)
    keldoran_extreme(version gt ${keldoran_from_${package}})
    if(version STREQUAL "")
      list(APPEND depends "${package}")
    else()
      list(APPEND depends "${package} (>= ${version})")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES depends)
  list(SORT depends)
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  cmake_policy(POP)
endif()
