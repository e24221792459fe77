#!/usr/bin/env bash
# Configure and build one build folder. Usage: scripts/build.sh [release|asan]
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
jobs="${RD_JOBS:-$(nproc)}"   # RD_JOBS caps parallel compiles on a shared machine
case "$kind" in
  release) dir=build;      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DRD_SANITIZE=ON) ;;
  *) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" "${flags[@]}" -DRD_WERROR=ON
cmake --build "$dir" -j "$jobs"
