# Cross-build for 64-bit Windows with Debian's mingw-w64 compilers
# (g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build/windows -j2
#
# When Wine is installed, CTest runs the Windows executables under it, in a
# 64-bit prefix; see scripts/stages/windows.sh, which also keeps Wine's
# server warm meanwhile.

set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BOARDTOOL_MINGW_TRIPLE x86_64-w64-mingw32)
set(BOARDTOOL_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
