# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).

# The release's time for the members' times, unless the builder gives one.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KELDORAN_SOURCE_DATE_EPOCH})
endif()

# Another CPU's Debian package: the target's packages are unpacked in the
# sysroot, not installed, so dpkg-shlibdeps cannot find them. Each library the
# binary loads is looked up, by its soname, in the shlibs files that
# scripts/setup --cross kept from those packages, as dpkg-shlibdeps does
# where a package has no symbols file.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_KELDORAN_CROSS_BINARY)
  if(NOT EXISTS "${CPACK_KELDORAN_SHLIBS}")
    message(FATAL_ERROR "No ${CPACK_KELDORAN_SHLIBS}: remove the sysroot and run scripts/setup --cross again")
  endif()
  execute_process(COMMAND ${CPACK_KELDORAN_OBJDUMP} -p ${CPACK_KELDORAN_CROSS_BINARY}
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
  file(STRINGS "${CPACK_KELDORAN_SHLIBS}" shlibs)
  set(depends "")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE "^NEEDED +" "" soname "${entry}")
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
      message(FATAL_ERROR "No package in ${CPACK_KELDORAN_SHLIBS} provides ${soname}")
    endif()
    list(APPEND depends "${found}")
  endforeach()
  list(REMOVE_DUPLICATES depends)
  list(SORT depends)
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
