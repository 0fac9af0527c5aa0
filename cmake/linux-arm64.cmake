# arm64 (aarch64) Linux with Debian's cross compiler; the programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELDORAN_CROSS_TRIPLE aarch64-linux-gnu)
set(KELDORAN_CROSS_NAME arm64)
# The Debian architecture of its package.
set(KELDORAN_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${KELDORAN_SYSROOT})
