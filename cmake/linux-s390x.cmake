# Big-endian s390x Linux with Debian's cross compiler; the programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KELDORAN_CROSS_TRIPLE s390x-linux-gnu)
set(KELDORAN_CROSS_NAME s390x)
# The Debian architecture of its package.
set(KELDORAN_DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${KELDORAN_SYSROOT})
