#!/usr/bin/env bash
# Install what the project needs, build it and run every test.
# Usage: scripts/test.sh [release|asan|all]   (default: all, as CI runs it)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/check-format.sh
which="${1:-all}"
kinds=(release asan)
[ "$which" = all ] || kinds=("$which")
export SDL_VIDEODRIVER=offscreen
# Every test runs once: a test that fails only sometimes is a fault to be
# found, not retried.
for kind in "${kinds[@]}"; do
  bash scripts/build.sh "$kind"
  dir=build; [ "$kind" = asan ] && dir=build-asan
  echo "== tests ($kind) =="
  ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600
done
