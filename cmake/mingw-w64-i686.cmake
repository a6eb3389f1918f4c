# Cross-build for 32-bit Windows with Debian's mingw-w64 compilers
# (g++-mingw-w64-i686-posix):
#
#   cmake -S . -B build/windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#   cmake --build build/windows-i686 -j2
#
# On x86 the __stdcall convention of the token functions decorates their
# names (_rtLock@4); softtoken/CMakeLists.txt makes TOKENAPI.DLL export the
# plain names nevertheless, as a vendor's DLL does.
#
# Tests run under 32-bit Wine (Debian's wine32:i386), in a 32-bit prefix;
# see scripts/stages/windows.sh.

set(CMAKE_SYSTEM_PROCESSOR i686)
set(BOARDTOOL_MINGW_TRIPLE i686-w64-mingw32)
set(BOARDTOOL_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
