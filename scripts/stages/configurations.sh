#!/usr/bin/env bash
# Compiles the product and the emulator (no tests) in the build types the
# test stages do not use, with g++ and clang++, warnings as errors: a
# warning that only one optimisation level shows fails here.
#   configurations.sh [BUILD-TYPE...]     (default: Debug MinSizeRel)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
source scripts/stages/common.sh

types=("$@")
((${#types[@]})) || types=(Debug MinSizeRel)
compilers=("gcc g++" "clang clang++")
for type in "${types[@]}"; do
  for pair in "${compilers[@]}"; do
    read -r cc cxx <<< "$pair"
    build="build/config-$cxx-$type"
    started=$SECONDS
    cmake -S . -B "$build" -G "$(cmake_generator)" -DCMAKE_BUILD_TYPE="$type" \
      -DBUILD_TESTING=OFF -DBOARDTOOL_WERROR=ON \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" > /dev/null
    cmake --build "$build" -j "$(build_jobs)" > "$build.log" 2>&1 ||
      { cat "$build.log" >&2; echo "--- $type with $cxx: FAILED" >&2; exit 1; }
    echo "--- $type with $cxx: built warning-free in $((SECONDS - started)) s"
  done
done
