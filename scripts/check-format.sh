#!/usr/bin/env bash
# Checks that every tracked C and C++ source keeps the repository's
# .clang-format layout; prints the files that differ and fails if any do.
# Fix them with: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
formatter="${CLANG_FORMAT:-clang-format}"
mapfile -d '' files < <(git ls-files -z '*.c' '*.cpp' '*.h' '*.hpp')
bad=()
for f in "${files[@]}"; do
  "$formatter" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  printf 'not in the repository'"'"'s clang-format layout: %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files in the repository's clang-format layout"
