#!/usr/bin/env bash
# The one list of Debian packages roughdiffuse needs to build, test and run,
# and the step that installs them. README, scripts/run, scripts/test and CI
# all come through here, so a fresh machine needs nothing else.
set -euo pipefail

PACKAGES=(
  # toolchain and test tools
  build-essential cmake pkg-config git clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  # machine descriptions
  nlohmann-json3-dev
  # windows, input and OpenGL contexts (interactive and offscreen)
  libsdl2-dev libx11-dev libepoxy-dev libegl-dev libgl-dev libgles-dev libgl1-mesa-dri
  libegl-mesa0 libgbm1 mesa-utils
  # GDI text
  libfreetype-dev libfontconfig-dev fonts-liberation
  # menu bar and dialog drawing
  libimgui-dev
  # images, X-file meshes, effects
  libstb-dev libassimp-dev zlib1g-dev libmeshoptimizer-dev glslang-dev glslang-tools
  spirv-cross libspirv-cross-c-shared-dev
  # a real X server for the interactive tests, under a real window manager,
  # driven and looked at as a user would (keys, layouts, properties, pictures)
  xvfb x11-utils x11-xserver-utils x11-xkb-utils xdotool wmctrl openbox imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
