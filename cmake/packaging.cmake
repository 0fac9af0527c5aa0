# What is installed, and the packages made from it: a Debian package as
# Debian's own are laid out, and for Windows a zip with one folder.
include(${CMAKE_CURRENT_LIST_DIR}/reproducible.cmake)

# Who answers for the packages: the Debian maintainer, the changelog's
# signature and the copyright file's contact.
set(KELDORAN_MAINTAINER "The KELDORAN authors <keldoran@example.org>")
# "Copyright (c) YEAR HOLDERS", from the licence, for the copyright file and
# the exe's details.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE KELDORAN_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" KELDORAN_COPYRIGHT_HOLDERS "${KELDORAN_COPYRIGHT}")

configure_file(doc/keldoran.1.in ${PROJECT_BINARY_DIR}/keldoran.1 @ONLY)

set(CPACK_PACKAGE_NAME keldoran)
set(CPACK_PACKAGE_VENDOR "The KELDORAN authors")
set(CPACK_PACKAGE_CONTACT "${KELDORAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "character editor for Crusaders of the Dark Savant save files")
# Lines of at most 80 columns, as Debian's tools show them; an empty line
# separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [[
KELDORAN edits the party of a Crusaders of the Dark Savant save game in a
full-screen editor for the terminal. Started in the game's folder, it finds
the party by the name of its first member and shows a character's values as
numbered fields: gender, race, occupation, level, experience, gold, age,
hit points, stamina, the eight attributes, the spell points of the six
realms, the twenty equipment slots by item name and the thirty-four skills.

Each value steps within its own limits. Nothing is written until the player
saves; a save writes back only that character's bytes, in place, after a
backup of the save file. It needs a terminal of at least 80 columns by 25
rows.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The same package from the same sources: the release's time for every member
# (CPack's Debian packages take SOURCE_DATE_EPOCH) and, once made, the
# archives' times, owners, modes and order made fixed.
set(CPACK_KELDORAN_SOURCE_DATE_EPOCH ${KELDORAN_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/fixed_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/fixed_archives.cmake)
find_program(KELDORAN_STRIP_NONDETERMINISM strip-nondeterminism)
set(CPACK_KELDORAN_STRIP_NONDETERMINISM ${KELDORAN_STRIP_NONDETERMINISM})
if(NOT KELDORAN_STRIP_NONDETERMINISM)
  message(WARNING "strip-nondeterminism (Debian's strip-nondeterminism) is not installed: "
    "the packages' archive headers keep the builder's time zone, user and umask")
endif()

if(WIN32)
  # The exe's details and its manifest, compiled in with windres.
  enable_language(RC)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if(NOT PROJECT_VERSION_${part})
      set(PROJECT_VERSION_${part} 0)
    endif()
  endforeach()
  set(KELDORAN_VERSION_QUAD
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
  string(REPLACE "," "." KELDORAN_VERSION_QUAD_DOTS "${KELDORAN_VERSION_QUAD}")
  configure_file(packaging/keldoran.manifest.in ${PROJECT_BINARY_DIR}/keldoran.manifest @ONLY)
  configure_file(packaging/keldoran.rc.in ${PROJECT_BINARY_DIR}/keldoran.rc @ONLY)
  target_sources(keldoran PRIVATE ${PROJECT_BINARY_DIR}/keldoran.rc)
  set_source_files_properties(${PROJECT_BINARY_DIR}/keldoran.rc PROPERTIES
    OBJECT_DEPENDS ${PROJECT_BINARY_DIR}/keldoran.manifest)
  # The release is stripped: debug information is most of an unstripped exe.
  target_link_options(keldoran PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)

  # The zip's folder: the exe, a README for the Windows player and the licence
  # with Windows' line ends, and the manual as a page that a browser opens.
  install(TARGETS keldoran RUNTIME DESTINATION .)
  configure_file(packaging/README.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  find_program(GROFF groff)
  find_program(KELDORAN_GROHTML post-grohtml)
  if(GROFF AND KELDORAN_GROHTML)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/keldoran.html
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${PROJECT_BINARY_DIR}/keldoran.1
        -DOUTPUT=${PROJECT_BINARY_DIR}/keldoran.html -P ${PROJECT_SOURCE_DIR}/packaging/manual_html.cmake
      DEPENDS ${PROJECT_BINARY_DIR}/keldoran.1 ${PROJECT_SOURCE_DIR}/packaging/manual_html.cmake VERBATIM)
    add_custom_target(keldoran_html ALL DEPENDS ${PROJECT_BINARY_DIR}/keldoran.html)
    install(FILES ${PROJECT_BINARY_DIR}/keldoran.html DESTINATION .)
  else()
    message(WARNING "groff's HTML output (Debian's groff) is not installed: the zip goes without the manual")
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME keldoran-${PROJECT_VERSION}-win64)
  # Unpacked in the game's folder, the zip makes one folder there.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # The binary's folder: Debian's, or the static binary's archive's own.
  set(keldoran_bin_dir ${CMAKE_INSTALL_BINDIR})
  if(KELDORAN_LINK_STATIC)
    set(keldoran_bin_dir .)
  endif()
  install(TARGETS keldoran RUNTIME DESTINATION ${keldoran_bin_dir})
  # Stripped as Debian's own tools strip: the compilers' notes in .comment go too.
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${keldoran_bin_dir}/keldoran\" COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
endif()
if(KELDORAN_LINK_STATIC)
  # The binary for any Linux of its CPU, in one folder to unpack anywhere:
  # beside it the manual as a page that man opens (man ./keldoran.1), the
  # README as installed and the licence.
  include(${PROJECT_SOURCE_DIR}/packaging/readme.cmake)
  keldoran_installed_readme(${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/doc/README.md)
  install(FILES ${PROJECT_BINARY_DIR}/keldoran.1 ${PROJECT_BINARY_DIR}/doc/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION .)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME keldoran-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-linux)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(NOT WIN32)
  # The manual and the changelog gzipped, as Debian installs them (man reads
  # either), with the copyright file in Debian's machine-readable format; it
  # holds the licence, so LICENSE itself is not installed beside it.
  find_program(GZIP gzip REQUIRED)
  set(keldoran_doc_dir ${PROJECT_BINARY_DIR}/doc)
  configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${keldoran_doc_dir}/CHANGELOG.md COPYONLY)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${keldoran_doc_dir}/CHANGELOG.md -DOUTPUT=${keldoran_doc_dir}/changelog
      -DPACKAGE=keldoran -DVERSION=${PROJECT_VERSION} -DMAINTAINER=${KELDORAN_MAINTAINER}
      -P ${PROJECT_SOURCE_DIR}/packaging/changelog.cmake
    COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  # The licence's text after its copyright line, one space in, blank lines as " .".
  string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n*" "" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " KELDORAN_LICENSE_BODY " ${licence}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${keldoran_doc_dir}/copyright @ONLY)
  configure_file(${PROJECT_BINARY_DIR}/keldoran.1 ${keldoran_doc_dir}/keldoran.1 COPYONLY)
  add_custom_command(OUTPUT ${keldoran_doc_dir}/keldoran.1.gz ${keldoran_doc_dir}/changelog.gz
    COMMAND ${GZIP} -9nkf keldoran.1 changelog
    DEPENDS ${keldoran_doc_dir}/keldoran.1 ${keldoran_doc_dir}/changelog
    WORKING_DIRECTORY ${keldoran_doc_dir} VERBATIM)
  add_custom_target(keldoran_doc ALL DEPENDS ${keldoran_doc_dir}/keldoran.1.gz ${keldoran_doc_dir}/changelog.gz)
  install(FILES ${keldoran_doc_dir}/keldoran.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  include(${PROJECT_SOURCE_DIR}/packaging/readme.cmake)
  keldoran_installed_readme(${PROJECT_SOURCE_DIR}/README.md ${keldoran_doc_dir}/README.md)
  install(FILES ${keldoran_doc_dir}/README.md ${keldoran_doc_dir}/copyright ${keldoran_doc_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  if(KELDORAN_DEBIAN_ARCH)
    # Another CPU's package: its Depends from the symbols and shlibs files
    # of the target's packages in the sysroot, as dpkg-shlibdeps would take
    # them from the installed packages (cpack_project.cmake).
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KELDORAN_DEBIAN_ARCH})
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_KELDORAN_CROSS_BINARY ${PROJECT_BINARY_DIR}/keldoran)
    set(CPACK_KELDORAN_OBJDUMP ${CMAKE_OBJDUMP})
    set(CPACK_KELDORAN_SYMBOLS ${KELDORAN_SYSROOT}/symbols)
    set(CPACK_KELDORAN_SHLIBS ${KELDORAN_SYSROOT}/shlibs)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
endif()
include(CPack)
