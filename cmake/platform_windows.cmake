# What Windows asks of the build: the console backend, and one executable
# that needs no DLL beyond Windows' own.
set(KELDORAN_FILE_DEFINITIONS "")
set(KELDORAN_CONSOLE_DEFINITIONS "")
# The console backend: the only code that sees the Windows console.
set(KELDORAN_CONSOLE_BACKEND console/windows/console_device.cpp)
set(KELDORAN_CONSOLE_BACKEND_INCLUDES "")
set(KELDORAN_CONSOLE_BACKEND_LIBRARIES "")
set(KELDORAN_CONSOLE_BACKEND_DEFINITIONS "")
set(KELDORAN_EXECUTABLE_LINK_OPTIONS -static -static-libgcc -static-libstdc++)
