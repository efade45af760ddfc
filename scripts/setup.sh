#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git zip unzip python3
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libepoxy-dev libpng-dev zlib1g-dev
  libboost-context-dev flex libfl-dev bison libfreetype-dev fonts-ipafont-gothic
  fonts-dejavu-core fonts-dejavu-extra
  libphysfs-dev libglm-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev liblua5.4-dev
  libcairo2-dev libpango1.0-dev libvorbis-dev libogg-dev
  libgl1-mesa-dri libegl1 libegl-mesa0 libgles2
  xvfb openbox xdotool x11-apps x11-utils imagemagick
  desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
