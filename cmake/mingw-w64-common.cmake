# Shared part of the mingw-w64 toolchain files; VARNEL_MINGW_TRIPLET names the target.
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${VARNEL_MINGW_TRIPLET})

# The win32 thread model: nothing we ship starts a thread, and the posix model's winpthread
# (linked in statically) imports GetTickCount64, which no Windows before Vista has. The programs
# and the DLL are to run on the oldest Windows named in the README.
set(CMAKE_C_COMPILER ${VARNEL_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${VARNEL_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${VARNEL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARNEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Release builds at -O2, the level of the native builds: gcc 12 at -O3 gives false -Wrestrict
# warnings inside libstdc++'s string concatenation.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags used by the C compiler in Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags used by the C++ compiler in Release builds")

# Every program and DLL carries its own copy of libgcc and libstdc++, so that it needs nothing
# beyond the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(VARNEL_MINGW_TRIPLET STREQUAL "x86_64-w64-mingw32")
  find_program(VARNEL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(VARNEL_WINE64 NAMES wine64)
  if(VARNEL_WINE64)
    # One wine prefix per build folder. No display: a message box returns at once instead of
    # waiting for a click that never comes.
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
        ${VARNEL_WINE64})
    # Test programs are listed when the tests run, not while building, so a build needs no wine.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  endif()
endif()
