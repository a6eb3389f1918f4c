#!/usr/bin/env bash
# Cross-builds the tool, TOKENAPI.DLL and the tests for Windows with mingw-w64
# and runs the whole CTest suite under Wine, for one architecture:
#   windows.sh [x86_64|i686] [extra ctest arguments]
#
#   x86_64  64-bit Windows (the default), in build/windows, under 64-bit Wine
#   i686    32-bit Windows, in build/windows-i686, under 32-bit Wine
#
# Installs the cross compiler, Wine and GoogleTest's sources from Debian's
# packages when they are missing (needs root); for i686 that includes adding
# the i386 architecture to dpkg for wine32. BOARDTOOL_WINDOWS_BUILD names
# another build folder for x86_64, and i686 builds beside it with "-i686"
# appended; JOBS limits the parallel build and test jobs. Wine runs in a
# prefix inside the build folder; its server is started once and kept
# running for the whole test run, then stopped. Exits non-zero when
# anything fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
source scripts/stages/common.sh

arch=x86_64
case ${1:-} in
    x86_64 | i686) arch=$1; shift ;;
esac
build=${BOARDTOOL_WINDOWS_BUILD:-$root/build/windows}
jobs=$(build_jobs)
started=$SECONDS

say() { printf '[windows %s %4ds] %s\n' "$arch" "$((SECONDS - started))" "$*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

# Per architecture: the compiler triple and its Debian package suffix, the
# toolchain file, the build folder, and the Wine that runs the programs.
# 32-bit programs run in a 32-bit prefix (WINEARCH=win32): it needs wine32
# alone, and nothing 64-bit can stand in for a missing 32-bit piece there;
# 64-bit ones in a 64-bit prefix.
case $arch in
    x86_64)
        triple=x86_64-w64-mingw32
        package_arch=x86-64
        wine_loader=/usr/lib/wine/wine64
        wine_package=wine64
        winearch=win64
        ;;
    i686)
        triple=i686-w64-mingw32
        package_arch=i686
        wine_loader=/usr/lib/wine/wine
        wine_package=wine32:i386
        winearch=win32
        build=$build-i686
        ;;
esac
toolchain=$root/cmake/mingw-w64-$arch.cmake

# --- 1. Tools -------------------------------------------------------------
# Each command the stage needs, with the Debian package that brings it.
needed=(
    "$triple-g++-posix g++-mingw-w64-$package_arch-posix"
    "$triple-gcc-posix gcc-mingw-w64-$package_arch-posix"
    "$triple-objdump binutils-mingw-w64-$package_arch"
    "$triple-nm binutils-mingw-w64-$package_arch"
    "wine wine"
    "wineserver wine"
    "wineboot wine"
    "cmake cmake"
    "ctest cmake"
    "cpack cmake"
    "unzip unzip"
)
missing=()
for entry in "${needed[@]}"; do
    read -r command package <<<"$entry"
    command -v "$command" >/dev/null 2>&1 || missing+=("$package")
done
[[ -f /usr/src/googletest/CMakeLists.txt ]] || missing+=(googletest)
# CLI11's headers, which the emulator's command line takes from the build machine.
[[ -f /usr/include/CLI/CLI.hpp ]] || missing+=(libcli11-dev)
# The wine package alone may bring neither loader: wine64 runs 64-bit
# programs, wine32 (an i386 package) 32-bit ones. A wine64 command on the
# PATH does for 64-bit; 32-bit has no command of its own ("wine" is the
# wrapper of both loaders).
[[ -x $wine_loader ]] ||
    { [[ $arch == x86_64 ]] && command -v wine64 >/dev/null 2>&1; } ||
    missing+=("$wine_package")

if ((${#missing[@]})); then
    mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
    say "installing ${missing[*]}"
    [[ $(id -u) -eq 0 ]] || fail "not root: install ${missing[*]} with apt-get first"
    export DEBIAN_FRONTEND=noninteractive
    apt_log=${TMPDIR:-/tmp}/windows-stage-apt.log
    if [[ " ${missing[*]} " == *":i386 "* ]] &&
        ! dpkg --print-foreign-architectures | grep -qx i386; then
        say "adding the i386 architecture to dpkg"
        dpkg --add-architecture i386 || fail "dpkg --add-architecture i386"
    fi
    apt-get update -q >"$apt_log" 2>&1 ||
        { cat "$apt_log" >&2; fail "apt-get update"; }
    apt-get install -y -q --no-install-recommends "${missing[@]}" \
        >>"$apt_log" 2>&1 ||
        { tail -30 "$apt_log" >&2; fail "apt-get install"; }
    say "installed"
else
    say "cross compiler, Wine and GoogleTest sources present"
fi

# --- 2. Configure and build -------------------------------------------------
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=fixme-all,err-all,err+module  # keeps the loader's errors
export WINEDLLOVERRIDES="mscoree,mshtml="        # no Mono or Gecko installer prompts
export WINEARCH=$winearch

say "configuring $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -G "$(cmake_generator)" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DBOARDTOOL_WERROR=ON -DBOARDTOOL_WINEPREFIX="$WINEPREFIX" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; fail "configure"; }

say "building with $jobs jobs"
cmake --build "$build" -j "$jobs" || fail "build"

# --- 3. Wine ----------------------------------------------------------------
# A cold Wine costs seconds per process and can stall CTest: create the
# prefix once, wait until its setup is done, then keep one server running
# for the whole test run.
stop_wine() {
    if wineserver -k >/dev/null 2>&1; then
        say "Wine server stopped"
    fi
}
trap stop_wine EXIT

if [[ ! -f $WINEPREFIX/system.reg ]]; then
    say "creating the Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    timeout 300 wineboot -i >"$build/wineboot.log" 2>&1 ||
        { cat "$build/wineboot.log" >&2; fail "wineboot -i"; }
fi
timeout 300 wineserver -w || fail "waiting for the Wine prefix's setup"
wineserver -p || fail "starting a persistent Wine server"
# The first program of a session also starts Wine's own background services,
# which would inherit CTest's output pipes and hold them open: start them
# now, away from CTest, and the persistent server keeps them.
timeout 120 wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || fail "starting Wine's services"
say "Wine server running"

# --- 4. Tests ---------------------------------------------------------------
say "running the tests under Wine"
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" "$@" ||
    status=$?
if ((status)); then
    fail "tests (ctest exit $status)"
fi

# --- 5. Packages ------------------------------------------------------------
say "making and checking the packages"
scripts/stages/packages.sh "$build" || fail "packages"
say "all done"
