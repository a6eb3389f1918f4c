#!/usr/bin/env bash
# Makes the packages of a finished build with CPack and checks each one's
# file list: the tool's package holds boardtool and its README and no token
# library; the kit holds boardtool, the emulator's token library and
# softtoken. Each unpacks into a folder named like the archive.
#   packages.sh BUILD     (a Linux build gives .tar.gz, a Windows build .zip)
set -euo pipefail

build=$(cd "$1" && pwd)
fail() { echo "--- packages: FAILED: $*" >&2; exit 1; }

rm -rf "$build/packages"
(cd "$build" && cpack -B "$build/packages" > "$build/cpack.log" 2>&1) ||
  { cat "$build/cpack.log" >&2; fail "cpack in $build"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"
if grep -q '^CMAKE_SYSTEM_NAME:.*=Windows' "$build/CMakeCache.txt" ||
   [[ -f $build/bin/boardtool.exe ]]; then
  extension=zip exe=.exe library=bin/TOKENAPI.DLL
  list() { unzip -Z1 "$1" | grep -v '/$' | sort; }
else
  extension=tar.gz exe=
  library=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")/libtokenapi.so
  list() { tar -tzf "$1" | grep -v '/$' | sed 's|^\./||' | sort; }
fi

shopt -s nullglob
archives=("$build/packages"/*."$extension")
((${#archives[@]} == 2)) || fail "expected 2 archives, found: ${archives[*]##*/}"

for archive in "${archives[@]}"; do
  name=$(basename "$archive" ."$extension")
  [[ $name == *"-$version-"* ]] || fail "$name does not carry the version $version"
  docs=$name/share/doc/boardtool
  if [[ $name == boardtool-kit-* ]]; then
    expected=("$name/bin/boardtool$exe" "$name/bin/softtoken$exe" "$name/$library"
              "$docs/README.md" "$docs/README-kit.txt" "$docs/softtoken/README.md")
  else
    expected=("$name/bin/boardtool$exe" "$docs/README.md")
  fi
  want=$(printf '%s\n' "${expected[@]}" | sort)
  have=$(list "$archive")
  if [[ $have != "$want" ]]; then
    diff <(echo "$want") <(echo "$have") >&2 || true
    fail "$name.$extension holds other files than expected (left: expected)"
  fi
  if [[ $name != boardtool-kit-* ]] && grep -qi 'tokenapi' <<< "$have"; then
    fail "$name.$extension holds a token library"
  fi
  echo "--- $name.$extension: ${#expected[@]} files, as expected"
done
