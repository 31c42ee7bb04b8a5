# Cross build for macOS with the zig compiler (its clang and macOS's C
# library headers), to prove that the POSIX code compiles and links there:
#   cmake -S . -B build-macos-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake \
#     -DVARN_ZIG=<zig> -DVARN_MACOS_ARCH=aarch64   (or x86_64; VARN_ZIG_CACHE: zig's cache)
# scripts/cross-macos does this for both. The compiler has no curses for
# macOS: the terminal device compiles against the terminfo calls declared as
# macOS's <term.h> has them (cmake/macos/term.h) and links against a stub of
# them (cmake/macos/terminfo_stub.cpp), so the programs link but are not for
# running. No tests, no benchmarks.
set(CMAKE_SYSTEM_NAME Darwin)
# CMake's own test projects read this file again: they get the two too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARN_ZIG VARN_MACOS_ARCH VARN_ZIG_CACHE)
if(NOT VARN_MACOS_ARCH)
  set(VARN_MACOS_ARCH aarch64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VARN_MACOS_ARCH})
if(NOT VARN_ZIG)
  message(FATAL_ERROR "VARN_ZIG names the zig compiler (scripts/cross-macos installs it)")
endif()
# zig's cache of what it builds for the target (its C++ library), kept
# beside it and shared by the builds.
if(NOT VARN_ZIG_CACHE)
  cmake_path(GET VARN_ZIG PARENT_PATH VARN_ZIG_CACHE)
  set(VARN_ZIG_CACHE ${VARN_ZIG_CACHE}/zig-cache)
endif()
# The compiler driver as one program, as CMake takes it: a script that runs
# zig c++ for the target, and zig's own archiver.
set(VARN_ZIG_WRAPPERS ${CMAKE_BINARY_DIR}/zig-wrappers)
file(MAKE_DIRECTORY ${VARN_ZIG_WRAPPERS})
foreach(tool c++:c++ ar:ar ranlib:ranlib)
  string(REPLACE ":" ";" parts ${tool})
  list(GET parts 0 name)
  list(GET parts 1 command)
  set(target_flag "")
  if(name STREQUAL "c++")
    set(target_flag "-target ${VARN_MACOS_ARCH}-macos")
  endif()
  file(WRITE ${VARN_ZIG_WRAPPERS}/${name}
       "#!/bin/sh\nZIG_GLOBAL_CACHE_DIR='${VARN_ZIG_CACHE}' exec '${VARN_ZIG}' ${command} ${target_flag} \"$@\"\n")
  file(CHMOD ${VARN_ZIG_WRAPPERS}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_CXX_COMPILER ${VARN_ZIG_WRAPPERS}/c++)
set(CMAKE_AR ${VARN_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VARN_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")
set(VARN_TERMINFO_STUB ON)
