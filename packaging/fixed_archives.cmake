# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS): the
# archives' own headers made the same for every builder. The zip keeps the
# files' local times, in the builder's time zone, with the builder's user and
# group; the Debian package's outer archive the modes of the builder's umask.
# strip-nondeterminism sets the release's time, owner root, the modes 644 or
# 755 and the members in order of their names.
if(NOT CPACK_KELDORAN_STRIP_NONDETERMINISM)
  message(WARNING "strip-nondeterminism is not installed: ${CPACK_PACKAGE_FILES} keep this builder's times and owners")
  return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    set(type ar)
  elseif(package MATCHES "\\.zip$")
    set(type zip)
  else()
    continue()
  endif()
  # Its ar normalizer, which a .deb is for, is off unless asked for.
  execute_process(COMMAND ${CPACK_KELDORAN_STRIP_NONDETERMINISM} --normalizers +ar --type ${type}
      --timestamp $ENV{SOURCE_DATE_EPOCH} ${package}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
