# Building KORVAN for Windows on Linux with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix, whose threads std::thread uses; installed by
# scripts/install-deps windows). scripts/windows and the Wine stage of
# scripts/test use it:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The programs are linked statically: korvan.exe needs nothing beside it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix compilers: their thread model has std::thread and std::mutex
# (the maintenance run scans on two threads).
set(korvan_mingw x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${korvan_mingw}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${korvan_mingw}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${korvan_mingw}-windres)

# Libraries and headers come from the MinGW tree only, never from the
# host's /usr/include; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${korvan_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# -O2 rather than -O3 for Release: MinGW's GCC 12 at -O3 warns of an overlap
# in std::string's own code that is none (-Wrestrict, GCC bug 105329).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of a Release build")
