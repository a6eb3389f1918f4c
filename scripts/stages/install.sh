#!/usr/bin/env bash
# Installs a finished build into a temporary prefix, moves the installed
# tree elsewhere and runs it there: the emulator plugs in a token and
# boardtool writes its diagnostics report of it. Checks the installed files
# and that no binary searches the build tree or the first prefix for its
# libraries.
#   install.sh [BUILD]     (default: build/gcc)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
build=$(cd "${1:-build/gcc}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/boardtool-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "--- install: FAILED: $*" >&2; exit 1; }

echo "--- Installing $build into $scratch/prefix"
cmake --install "$build" --prefix "$scratch/prefix" > "$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install"; }
mv "$scratch/prefix" "$scratch/moved"
prefix=$scratch/moved

# The installed files, in the GNU layout.
libdir=$(cd "$prefix" && find . -name 'libtokenapi.so' -printf '%h\n')
[[ -n $libdir ]] || fail "no libtokenapi.so installed"
expected=$(printf '%s\n' ./bin/boardtool ./bin/softtoken "$libdir/libtokenapi.so" \
  ./share/doc/boardtool/README.md ./share/doc/boardtool/README-kit.txt \
  ./share/doc/boardtool/softtoken/README.md | sort)
actual=$(cd "$prefix" && find . -type f | sort)
if [[ $actual != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  fail "installed files differ from the expected list (left: expected)"
fi

# Search paths relative to the binary only.
for binary in bin/boardtool bin/softtoken "$libdir/libtokenapi.so"; do
  runpath=$(readelf -d "$prefix/$binary" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  if [[ $runpath == *"$build"* || $runpath == *"$scratch"* || $runpath =~ (^|:)/ ]]; then
    fail "$binary searches an absolute path: $runpath"
  fi
  echo "--- $binary: search path '${runpath}'"
done

# The moved tree runs: the library it loads is the installed one.
loaded=$(ldd "$prefix/bin/boardtool" | sed -n 's/.*libtokenapi.so => \([^ ]*\).*/\1/p')
[[ -n $loaded && $(realpath "$loaded") == "$prefix/${libdir#./}/libtokenapi.so" ]] ||
  fail "boardtool loads '$loaded', not the moved tree's library"

mkdir "$scratch/work"
export SOFTTOKEN_DIR=$scratch/store
"$prefix/bin/softtoken" add "KeyToken 0" > /dev/null || fail "softtoken add"
(cd "$scratch/work" && "$prefix/bin/boardtool") || fail "boardtool exited with $?"
grep -q '^Slot 0: KeyToken 0 ' "$scratch/work/log.txt" ||
  { cat "$scratch/work/log.txt" >&2; fail "the report does not show the token"; }
echo "--- install: the moved tree reports its emulated token"
