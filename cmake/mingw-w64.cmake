# Cross build for the Windows console with Debian's MinGW-w64 (the POSIX
# thread model, for std::thread and friends in the tests):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs are linked static, so that they run from any folder with no
# DLL of the compiler beside them. Where Wine is installed, CTest runs the
# tests' Windows programs under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARN_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VARN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VARN_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VARN_WINE wine)
if(VARN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARN_WINE})
endif()
