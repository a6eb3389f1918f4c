#!/usr/bin/env bash
# Checks that every C++ source and header is formatted as .clang-format
# says, with Debian's clang-format 14; installs it with apt-get when run as
# root and it is missing. Lists the files that differ and fails.
#   format.sh           check
#   format.sh --fix     reformat the files in place instead
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $formatter ]]; then
  if [[ $(id -u) -eq 0 ]] && command -v apt-get > /dev/null 2>&1; then
    echo "Installing missing packages: clang-format-14"
    apt-get update > /dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang-format-14 > /dev/null
    formatter=$(command -v clang-format-14)
  else
    echo "Missing clang-format: install it with  sudo apt-get install clang-format-14" >&2
    exit 1
  fi
fi

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find app cmdfile token log softtoken tests bench fuzz \
    -name '*.cpp' -o -name '*.h' | sort)
fi

if [[ ${1:-} == --fix ]]; then
  "$formatter" -i "${files[@]}"
  echo "--- Formatted ${#files[@]} files with $("$formatter" --version)"
  exit 0
fi
if ! "$formatter" --dry-run --Werror "${files[@]}" 2> "${TMPDIR:-/tmp}/format-check.log"; then
  grep -E '^[^ ].*: error:' "${TMPDIR:-/tmp}/format-check.log" | cut -d: -f1 | sort -u >&2
  echo "--- These files are not formatted as .clang-format says: run scripts/stages/format.sh --fix" >&2
  exit 1
fi
echo "--- ${#files[@]} files formatted as .clang-format says ($("$formatter" --version))"
