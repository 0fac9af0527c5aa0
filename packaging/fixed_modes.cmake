# Run by cpack on the files it installed for a package, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): the folders, which the install made under the
# builder's umask, get the mode of Debian's, 755. The files' modes are the
# install's own, 644 and 755 whatever the umask.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(CHMOD "${folder}" DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
