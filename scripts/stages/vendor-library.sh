#!/usr/bin/env bash
# Builds boardtool against a token library given from outside, as a build
# against the vendor's library is made (-DBOARDTOOL_TOKEN_LIBRARY=...):
# our substitute library, built on its own, stands in for the vendor's.
# Checks that the emulator is left out of that build, then places the tool
# beside the stand-in library, as on an operator's machine, and runs the
# end-to-end tests against it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
source scripts/stages/common.sh
standin=$root/build/vendor-standin
vendor=$root/build/vendor
fail() { echo "--- vendor-library: FAILED: $*" >&2; exit 1; }

echo "--- The stand-in library, on its own, in $standin"
cmake -S . -B "$standin" -G "$(cmake_generator)" -DBOARDTOOL_WERROR=ON > /dev/null
cmake --build "$standin" -j "$(build_jobs)" --target tokenapi

echo "--- boardtool against it, in $vendor"
cmake -S . -B "$vendor" -G "$(cmake_generator)" -DBOARDTOOL_WERROR=ON \
  -DBOARDTOOL_TOKEN_LIBRARY="$standin/bin/libtokenapi.so" > /dev/null
cmake --build "$vendor" -j "$(build_jobs)"
for emulator in softtoken libtokenapi.so e2e_tests; do
  [[ ! -e $vendor/bin/$emulator ]] || fail "the vendor build made $emulator"
done
ctest --test-dir "$vendor" --output-on-failure -j "$(build_jobs)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/boardtool-vendor.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$vendor/bin/boardtool" "$standin/bin/libtokenapi.so" "$scratch/"
loaded=$(ldd "$scratch/boardtool" | sed -n 's/.*libtokenapi.so => \([^ ]*\).*/\1/p')
[[ $loaded == "$scratch/libtokenapi.so" ]] || fail "boardtool loads '$loaded', not the library beside it"

echo "--- The end-to-end tests against $scratch/boardtool"
cmake --build "$standin" -j "$(build_jobs)" --target e2e_tests
BOARDTOOL_EXE=$scratch/boardtool "$standin/bin/e2e_tests" --gtest_brief=1
