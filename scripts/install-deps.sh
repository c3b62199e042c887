#!/usr/bin/env bash
# Installs the Debian packages Pebble Street needs to build, play and test.
# Runs apt-get only when something is missing, so repeated runs are quick.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libbox2d-dev nlohmann-json3-dev libtweeny-dev
  fonts-noto-color-emoji fonts-comfortaa
  libgtest-dev libgmock-dev
)
if [ "${1:-}" = "--test" ]; then
  # Tests also check the save format against the .NET serialiser under mono,
  # fuzz the save reader with clang's libFuzzer and look at screenshots.
  PACKAGES+=(clang libclang-rt-dev mono-mcs mono-runtime imagemagick)
fi
if [ "${1:-}" = "--figures" ]; then
  # The table of figures measures the start in a window on a virtual display.
  PACKAGES+=(xvfb xauth)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
