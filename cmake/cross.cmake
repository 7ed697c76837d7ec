# Shared by the toolchain files: Debian's cross compiler of cross_triple, its sysroot, and the
# emulator that runs the programs it builds (qemu for Linux, wine for Windows).
if(CMAKE_SYSTEM_NAME STREQUAL Windows)
  set(cross_suffix -posix)  # the compiler with POSIX threads, which GoogleTest builds with
endif()
set(CMAKE_C_COMPILER ${cross_triple}-gcc${cross_suffix})
set(CMAKE_CXX_COMPILER ${cross_triple}-g++${cross_suffix})
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(CMAKE_SYSTEM_NAME STREQUAL Windows)
  # The toolchain's own wine loader, where there is one: Debian's wine command takes the 32-bit
  # one, which hands a 64-bit program to start.exe, an extra process that now and then fails.
  find_program(KLASDUMP_WINE NAMES ${wine_loader} wine PATHS /usr/lib/wine)
  # Quiet, and in a prefix of this build folder's own, so that no test sees wine set itself up.
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine ${KLASDUMP_WINE})
  set(KLASDUMP_TARGET dos CACHE STRING "")  # Windows programs are the DOS target
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
endif()
