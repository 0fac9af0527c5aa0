# Shared by the Linux cross toolchains (linux-*.cmake): Debian's cross
# compiler for the triple, the target's curses unpacked by scripts/setup
# --cross into sysroot/<name>, and how this machine runs the target's
# programs, which CTest and the end-to-end tests use.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KELDORAN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELDORAN_CROSS_TRIPLE}-g++)
get_filename_component(KELDORAN_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../sysroot/${KELDORAN_CROSS_NAME}" ABSOLUTE)
if(NOT EXISTS "${KELDORAN_SYSROOT}/usr/lib/libtinfo.so.6")
  message(FATAL_ERROR "No ${KELDORAN_SYSROOT}: run scripts/setup --cross first")
endif()
set(CMAKE_FIND_ROOT_PATH ${KELDORAN_SYSROOT} /usr/${KELDORAN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs are started through the target's loader or qemu-user with the
# sysroot's libraries, so the binaries need no RUNPATH to it in the build
# folder, which would put this folder's path into them and their build id.
set(CMAKE_SKIP_BUILD_RPATH ON)
