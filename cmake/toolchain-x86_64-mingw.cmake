# Cross-build for 64-bit Windows with the MinGW-w64 x86_64 toolchain (Debian:
# g++-mingw-w64-x86-64, its POSIX-threads variant, which std::thread needs).
# Used by the "win64" preset: the everyday tool voxkiln.exe and
# libvoxkiln-codec.dll against the static libraries that
# scripts/build-windows-deps.sh makes; VOXKILN_WINDOWS_PREFIX names that
# prefix (the script prints it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VOXKILN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VOXKILN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOXKILN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VOXKILN_MINGW_TRIPLET}-windres)

# The file is read again for every compiler check, where only the
# environment carries the prefix over.
if(VOXKILN_WINDOWS_PREFIX)
  set(ENV{VOXKILN_WINDOWS_PREFIX} "${VOXKILN_WINDOWS_PREFIX}")
else()
  set(VOXKILN_WINDOWS_PREFIX "$ENV{VOXKILN_WINDOWS_PREFIX}")
endif()
if(NOT VOXKILN_WINDOWS_PREFIX)
  message(FATAL_ERROR "VOXKILN_WINDOWS_PREFIX names no prefix: set it to the folder scripts/build-windows-deps.sh prints")
endif()
set(CMAKE_FIND_ROOT_PATH ${VOXKILN_WINDOWS_PREFIX} /usr/${VOXKILN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only, from the prefix's pkg-config files.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ENV{PKG_CONFIG_LIBDIR} "${VOXKILN_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# 64-bit file offsets and sizes (stat, lseek) for inputs over 2 GiB.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")

# The compiler's runtime (libgcc, libstdc++, winpthread) is linked in, so that
# the programs need nothing beyond the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# opus and cairo turn fortification on in their own builds: their checked
# copies (__memcpy_chk) come from the compiler's libssp.
# (CMake's defaults for Windows follow it.)
set(voxkiln_windows_libraries "-lssp -lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32")
set(CMAKE_C_STANDARD_LIBRARIES "${voxkiln_windows_libraries}" CACHE STRING "Libraries linked into every C program")
set(CMAKE_CXX_STANDARD_LIBRARIES "${voxkiln_windows_libraries}" CACHE STRING "Libraries linked into every C++ program")

find_program(VOXKILN_WINE wine)
if(VOXKILN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOXKILN_WINE})
endif()
