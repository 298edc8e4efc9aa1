#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: when
# everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libpugixml-dev libstb-dev libglm-dev
  libreaderwriterqueue-dev libconcurrentqueue-dev libsdl2-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri xvfb xauth xdotool
  fonts-dosis fonts-proggy libgtest-dev libgmock-dev libbenchmark-dev
  lv2-dev liblilv-dev lilv-utils libx11-dev sordi
  sox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
