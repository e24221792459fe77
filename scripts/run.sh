#!/usr/bin/env bash
# Install what the program needs, build it and start it from the media folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release
if [ ! -x build/src/demo/roughdiffuse ]; then
  echo "roughdiffuse is not built yet: the demo (src/demo) is still missing." >&2
  exit 1
fi
cd media
exec ../build/src/demo/roughdiffuse "$@"
