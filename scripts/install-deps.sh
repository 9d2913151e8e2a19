#!/usr/bin/env bash
# Installs whatever the build, the program and the tests need and is not there yet.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PKGS=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5datavisualization5-dev
  libqt5opengl5-dev libqcustomplot-dev libeigen3-dev qttools5-dev qttools5-dev-tools
  libgl1-mesa-dri libseccomp-dev
  fonts-wqy-microhei
  socat xvfb xauth x11-utils imagemagick
  bindfs
  clang libclang-rt-14-dev libbenchmark-dev
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
