# Cross-compiles for 32-bit Windows with Debian's mingw-w64 toolchain, in its win32 thread model:
# the plug-in starts no threads, and the posix model would link winpthread into every module, with
# a TLS callback of its own and a vectored exception handler installed in the game at load.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PHYS_TOOLCHAIN_C_COMPILER i686-w64-mingw32-gcc-win32)
set(PHYS_TOOLCHAIN_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_C_COMPILER ${PHYS_TOOLCHAIN_C_COMPILER})
set(CMAKE_CXX_COMPILER ${PHYS_TOOLCHAIN_CXX_COMPILER})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
