#!/usr/bin/env bash
# Checks that every C++ source follows the committed .clang-format; lists the
# files that do not and exits 1. With --fix, formats them in place instead.
#
#   tools/check_format.sh [--fix]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/lib/packages.sh
need_packages clang-format

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
# One clang-format for all files: it names each file that differs in its
# diagnostics ("file:line:column: error: ...").
report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1) || true
mapfile -t unformatted < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if ((${#unformatted[@]} == 0)) && [[ -n $report ]]; then
  # Not a formatting difference (a broken .clang-format, say): show it.
  printf '%s\n' "$report" >&2
  exit 1
fi
if ((${#unformatted[@]})); then
  echo "Not formatted as .clang-format says (tools/check_format.sh --fix formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "All ${#sources[@]} C++ sources are formatted."
