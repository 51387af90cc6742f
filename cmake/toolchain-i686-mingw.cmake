# Cross-build for 32-bit Windows with the MinGW-w64 i686 toolchain (Debian:
# g++-mingw-w64-i686). Used by the "win32" preset; the programs it builds run
# under Wine as well as on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VOXKILN_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VOXKILN_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOXKILN_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${VOXKILN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VOXKILN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Floating-point arithmetic in SSE2 registers, not on the x87 unit: a float or
# double intermediate is then rounded to its own precision after every
# operation, as on x86-64, so both builds produce the same bits. (The x87
# would keep intermediates at its 64-bit mantissa and round only on a store.)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# The compiler's runtime (libgcc, libstdc++, winpthread) is linked in, so that
# voxkilnwin.exe and voxkiln.dll need nothing beyond the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Lets CMake and CTest run the Windows programs they build on this host.
find_program(VOXKILN_WINE wine)
if(VOXKILN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOXKILN_WINE})
endif()
