# Cross-build for 32-bit Windows with Debian's mingw-w64 compilers:
#
#   cmake -S . -B build/windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#   cmake --build build/windows-i686 -j2
#
# The 32-bit twin of mingw-w64-x86_64.cmake; keep the two in step. As there,
# the posix-threads variant of the compiler is required and everything is
# linked statically (libgcc with its DWARF-2 unwinder, libstdc++,
# winpthread), so no libgcc_s_dw2-1.dll or other runtime DLL is needed.
#
# On x86 the __stdcall convention of the token functions decorates their
# names (_rtLock@4); softtoken/CMakeLists.txt makes TOKENAPI.DLL export the
# plain names nevertheless, as a vendor's DLL does.
#
# Tests run under 32-bit Wine (Debian's wine32:i386); see
# scripts/stages/windows.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BOARDTOOL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${BOARDTOOL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BOARDTOOL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BOARDTOOL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the cross sysroot only; programs (code
# generators, Wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BOARDTOOL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: nothing but the system's DLLs beside the executables.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests run under Wine, in a prefix of the build folder's own. The prefix is
# a 32-bit one (WINEARCH=win32, set by windows.sh when it creates it).
find_program(BOARDTOOL_WINE wine)
if(BOARDTOOL_WINE)
  set(BOARDTOOL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
      "Wine prefix in which the Windows tests run")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env
      "WINEPREFIX=${BOARDTOOL_WINEPREFIX}"
      "WINEARCH=win32"
      "WINEDEBUG=fixme-all,err-all,err+module"
      "WINEDLLOVERRIDES=mscoree,mshtml="
      ${BOARDTOOL_WINE})
endif()
