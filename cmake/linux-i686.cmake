# 32-bit x86 Linux with Debian's cross compiler. The programs run natively,
# started by the target's own loader with the sysroot's libraries.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KELDORAN_CROSS_TRIPLE i686-linux-gnu)
set(KELDORAN_CROSS_NAME i686)
# The Debian architecture of its package.
set(KELDORAN_DEBIAN_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELDORAN_SYSROOT}/lib/ld-linux.so.2 --library-path ${KELDORAN_SYSROOT}/usr/lib)
