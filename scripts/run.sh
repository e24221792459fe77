#!/usr/bin/env bash
# Install what the program needs, build it and start it from the media folder.
# Without a display it draws a picture of the demo with the capture tool instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/deps.sh
bash scripts/build.sh release
if [ ! -x build/src/demo/roughdiffuse ]; then
  echo "roughdiffuse is not built: see the build output above." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out="$root/build/roughdiffuse-capture.png"
  echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the demo cannot open its window."
  echo "Drawing seventy frames of it without a display instead..."
  cd media
  SDL_VIDEODRIVER=offscreen ../build/tools/capture/roughdiffuse-capture \
    --frames 70 --print-overlay "$out"
  echo "The picture is in $out"
  exit 0
fi
cd media
exec ../build/src/demo/roughdiffuse "$@"
