# What Unix asks of the build: large files, the kernel's file copy where there
# is one, terminfo for the terminal backend, and how the executable is linked.

# Save files past 2 GiB on 32-bit systems too: off_t, stat and pread are 64-bit everywhere.
target_compile_definitions(keldoran_options INTERFACE _FILE_OFFSET_BITS=64 _LARGEFILE_SOURCE)

# The kernel's file-to-file copy where the system has it (Linux, FreeBSD);
# a read and write loop elsewhere.
include(CheckCXXSymbolExists)
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE -D_FILE_OFFSET_BITS=64)
check_cxx_symbol_exists(copy_file_range unistd.h KELDORAN_HAVE_COPY_FILE_RANGE)
unset(CMAKE_REQUIRED_DEFINITIONS)
set(KELDORAN_FILE_DEFINITIONS "")
if(KELDORAN_HAVE_COPY_FILE_RANGE)
  set(KELDORAN_FILE_DEFINITIONS KELDORAN_HAVE_COPY_FILE_RANGE)
endif()

# Only terminfo is used: its own library where it is separate (tinfo),
# else the curses library that holds it. No wide-character name is needed.
include(CheckSymbolExists)
include(CheckLinkerFlag)
# One binary for any Linux of its CPU: the C library, the C++ runtime and
# terminfo linked in, nothing loaded at the start (for systems that cannot
# install a package, or not the one it needs).
option(KELDORAN_LINK_STATIC "Link the C library and terminfo into the binary too (Linux)" OFF)
if(KELDORAN_LINK_STATIC AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  message(FATAL_ERROR "KELDORAN_LINK_STATIC is for Linux, whose C library links statically.")
endif()
find_path(TERMINFO_INCLUDE_DIR term.h PATH_SUFFIXES ncurses)
if(KELDORAN_LINK_STATIC)
  # Its archive, which searches the terminfo folders distributions keep
  # (Debian's: TERMINFO, ~/.terminfo, TERMINFO_DIRS, then /etc/terminfo,
  # /lib/terminfo, /usr/share/terminfo).
  find_library(TERMINFO_STATIC_LIBRARY NAMES libtinfo.a libncurses.a libcurses.a)
  set(terminfo_library ${TERMINFO_STATIC_LIBRARY})
else()
  find_library(TERMINFO_LIBRARY NAMES tinfo ncurses curses)
  set(terminfo_library ${TERMINFO_LIBRARY})
endif()
if(NOT TERMINFO_INCLUDE_DIR OR NOT terminfo_library)
  message(FATAL_ERROR "The terminfo library and its term.h were not found (Debian: libncurses-dev).")
endif()
set(CMAKE_REQUIRED_INCLUDES ${TERMINFO_INCLUDE_DIR})
set(CMAKE_REQUIRED_LIBRARIES ${terminfo_library})
check_symbol_exists(setupterm "curses.h;term.h" KELDORAN_HAVE_SETUPTERM)
if(NOT KELDORAN_HAVE_SETUPTERM)
  message(FATAL_ERROR "${terminfo_library} has no terminfo calls (setupterm).")
endif()
check_symbol_exists(tiparm "curses.h;term.h" KELDORAN_HAVE_TIPARM)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)

# The terminal backend: the only code that sees curses.
set(KELDORAN_CONSOLE_BACKEND
  console/posix/terminal.cpp
  console/posix/terminal_kind.cpp
  console/posix/terminal_output.cpp
  console/posix/terminal_input.cpp
  console/posix/terminfo.cpp
)
set(KELDORAN_CONSOLE_BACKEND_INCLUDES ${TERMINFO_INCLUDE_DIR})
set(KELDORAN_CONSOLE_BACKEND_LIBRARIES ${terminfo_library})
set(KELDORAN_CONSOLE_BACKEND_DEFINITIONS "")
if(KELDORAN_HAVE_TIPARM)
  set(KELDORAN_CONSOLE_BACKEND_DEFINITIONS KELDORAN_HAVE_TIPARM)
endif()

set(KELDORAN_EXECUTABLE_LINK_OPTIONS "")
check_linker_flag(CXX "-Wl,--as-needed" KELDORAN_LINKER_AS_NEEDED)
if(KELDORAN_LINKER_AS_NEEDED)
  # Only the libraries the binary calls are loaded at its start.
  list(APPEND KELDORAN_EXECUTABLE_LINK_OPTIONS -Wl,--as-needed)
endif()
option(KELDORAN_LINK_STATIC_CXX "Link the C++ runtime into the binary (OFF for a distribution's package)" ON)
check_linker_flag(CXX "-static-libstdc++" KELDORAN_CAN_LINK_STATIC_CXX)
set(KELDORAN_CONSOLE_DEFINITIONS "")
if(KELDORAN_LINK_STATIC)
  if(KELDORAN_SANITIZE OR KELDORAN_FUZZ)
    message(FATAL_ERROR "KELDORAN_LINK_STATIC does not go with the sanitizers, whose runtimes are shared libraries.")
  endif()
  # Still position-independent where the C library can start such a binary
  # itself (static-pie), so that its addresses are random as a PIE's are.
  check_linker_flag(CXX "-static-pie" KELDORAN_LINK_STATIC_PIE)
  if(KELDORAN_LINK_STATIC_PIE)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    list(APPEND KELDORAN_EXECUTABLE_LINK_OPTIONS -static-pie)
  else()
    list(APPEND KELDORAN_EXECUTABLE_LINK_OPTIONS -static)
  endif()
  # The character set decided by the locale's name where the C library,
  # linked in, cannot load the system's locales (console/posix/text_locale.cpp).
  set(KELDORAN_CONSOLE_DEFINITIONS KELDORAN_STATIC_C_LIBRARY)
endif()
if(KELDORAN_LINK_STATIC OR (KELDORAN_LINK_STATIC_CXX AND KELDORAN_CAN_LINK_STATIC_CXX
    AND NOT KELDORAN_SANITIZE AND NOT KELDORAN_FUZZ))
  # The C++ runtime inside the binary, as on Windows: loading and binding
  # the shared one was most of the start's time before the first paint.
  # (A static link has it already; -static-libstdc++ would then ask for the
  # shared C library after it.)
  if(NOT KELDORAN_LINK_STATIC)
    list(APPEND KELDORAN_EXECUTABLE_LINK_OPTIONS -static-libstdc++ -static-libgcc)
  endif()
  # Whatever of the runtime the program does not call left out: an archive
  # member comes in whole for one symbol (the exceptions bring the old
  # string's instantiations, and they std::random_device), and with it its
  # calls into the C library, arc4random of glibc 2.36 and, on 32-bit x86,
  # open without large files.
  check_linker_flag(CXX "-Wl,--gc-sections" KELDORAN_LINKER_GC_SECTIONS)
  if(KELDORAN_LINKER_GC_SECTIONS)
    list(APPEND KELDORAN_EXECUTABLE_LINK_OPTIONS -Wl,--gc-sections)
  endif()
endif()
