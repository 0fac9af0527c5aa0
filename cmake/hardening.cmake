# Release builds on Linux get the protections that Debian's own packages are
# built with (dpkg-buildflags with hardening=+all on amd64), each only where
# the compiler and linker take it. Not with the sanitizers or the fuzzers:
# _FORTIFY_SOURCE's checked functions and ASan's interceptors get in each
# other's way, and those builds are not shipped.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
set(KELDORAN_HARDENING OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
    AND NOT KELDORAN_SANITIZE AND NOT KELDORAN_FUZZ)
  set(KELDORAN_HARDENING ON)
  # The optimised configurations only: _FORTIFY_SOURCE does nothing without
  # optimisation, and a Debug build is for the debugger.
  set(release "$<CONFIG:Release,RelWithDebInfo>")
  # The packager's flags come first: a protection that CMAKE_CXX_FLAGS or the
  # linker flags (as CXXFLAGS and LDFLAGS give them) already set, turn off or
  # set another level of is left as the packager chose.
  set(packager_compile "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  set(packager_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_RELEASE} ${CMAKE_EXE_LINKER_FLAGS_RELWITHDEBINFO}")
  set(start "(^|[ \t])")
  # The fortify level: a compiler that sets one of 2 or more of its own (as
  # some distributions' do) keeps it; one that sets a lower one has it
  # replaced rather than redefined.
  if(NOT packager_compile MATCHES "${start}-[DU][ \t]*_FORTIFY_SOURCE")
    set(CMAKE_REQUIRED_FLAGS -O2)
    check_cxx_source_compiles([[
      #if !defined(_FORTIFY_SOURCE) || _FORTIFY_SOURCE < 2
      #error "not fortified"
      #endif
      int main() { return 0; }]] KELDORAN_COMPILER_FORTIFIES)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT KELDORAN_COMPILER_FORTIFIES)
      target_compile_options(keldoran_options INTERFACE "$<${release}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
  endif()
  # Each flag with the pattern of the packager's flags that decide it instead.
  # -Wformat beside the checks, as -Wall gives it in the build: GCC refuses
  # -Werror=format-security alone.
  set(CMAKE_REQUIRED_FLAGS -Wformat)
  foreach(flag_and_pattern
      "-fstack-protector-strong|-f(no-)?stack-protector"
      "-fstack-clash-protection|-f(no-)?stack-clash-protection"
      "-fcf-protection|-f(no-)?cf-protection"
      "-Werror=format-security|-W(no-)?(error=)?format-security"
      "-fPIE|-f(no-)?(pie|PIE|pic|PIC)([ \t]|$)")
    string(REPLACE "|" ";" flag_and_pattern "${flag_and_pattern}")
    list(POP_FRONT flag_and_pattern flag)
    list(JOIN flag_and_pattern "|" pattern)
    if(packager_compile MATCHES "${start}(${pattern})")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "KELDORAN_CXX${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
      target_compile_options(keldoran_options INTERFACE "$<${release}:${flag}>")
    endif()
  endforeach()
  unset(CMAKE_REQUIRED_FLAGS)
  # A position-independent executable only where its objects are, and only
  # where the packager has not chosen either way; a static one is made
  # position-independent by its own link (-static-pie, which -pie undoes).
  if(KELDORAN_CXX_fPIE AND NOT KELDORAN_LINK_STATIC AND NOT packager_compile MATCHES "${start}-f(no-)?(pie|PIE|pic|PIC)([ \t]|$)"
      AND NOT packager_link MATCHES "${start}-(no-)?pie([ \t]|$)")
    check_linker_flag(CXX -pie KELDORAN_LINK_PIE)
    if(KELDORAN_LINK_PIE)
      target_link_options(keldoran_options INTERFACE
        "$<${release}:$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>>")
    endif()
  endif()
  # Read-only relocations, and all of them bound at the start.
  foreach(option relro now)
    # -Wl,-z,relro, or the words one by one (-z relro, -Xlinker -z -Xlinker relro).
    set(words "(no)?relro")
    if(option STREQUAL "now")
      set(words "(now|lazy)")
    endif()
    set(pattern "-z([ \t,]+|[ \t]+-Xlinker[ \t]+)${words}")
    if(NOT packager_link MATCHES "${pattern}")
      check_linker_flag(CXX "LINKER:-z,${option}" KELDORAN_LINK_Z_${option})
      if(KELDORAN_LINK_Z_${option})
        target_link_options(keldoran_options INTERFACE "$<${release}:LINKER:-z,${option}>")
      endif()
    endif()
  endforeach()
endif()
