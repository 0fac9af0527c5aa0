# Release builds on Linux get the protections that Debian's own packages are
# built with (dpkg-buildflags with hardening=+all on amd64), each only where
# the compiler and linker take it. Not with the sanitizers or the fuzzers:
# _FORTIFY_SOURCE's checked functions and ASan's interceptors get in each
# other's way, and those builds are not shipped.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
set(KELDORAN_HARDENING OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
    AND NOT KELDORAN_SANITIZE AND NOT KELDORAN_FUZZ)
  set(KELDORAN_HARDENING ON)
  # The optimised configurations only: _FORTIFY_SOURCE does nothing without
  # optimisation, and a Debug build is for the debugger.
  set(release "$<CONFIG:Release,RelWithDebInfo>")
  # A compiler's own default level is replaced rather than redefined.
  target_compile_options(keldoran_options INTERFACE "$<${release}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  # -Wformat beside the checks, as -Wall gives it in the build: GCC refuses
  # -Werror=format-security alone.
  set(CMAKE_REQUIRED_FLAGS -Wformat)
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection -Werror=format-security -fPIE)
    string(MAKE_C_IDENTIFIER "KELDORAN_CXX${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
      target_compile_options(keldoran_options INTERFACE "$<${release}:${flag}>")
    endif()
  endforeach()
  unset(CMAKE_REQUIRED_FLAGS)
  check_linker_flag(CXX -pie KELDORAN_LINK_PIE)
  if(KELDORAN_LINK_PIE AND KELDORAN_CXX_fPIE)
    target_link_options(keldoran_options INTERFACE
      "$<${release}:$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>>")
  endif()
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" KELDORAN_LINK_RELRO_NOW)
  if(KELDORAN_LINK_RELRO_NOW)
    target_link_options(keldoran_options INTERFACE "$<${release}:LINKER:-z,relro,-z,now>")
  endif()
endif()
