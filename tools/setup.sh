#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the station need.
# Idempotent: does nothing (and says nothing) when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libeigen3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev qt6-svg-dev
  qt6-multimedia-dev gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgl-dev
  nlohmann-json3-dev
  libminizip-dev zlib1g-dev libexpat1-dev
  socat poppler-utils python3
  libcurl4-openssl-dev python3-pyftpdlib
  xvfb xauth
  clang libclang-rt-14-dev
  libreoffice-calc-nogui
  mariadb-server odbc-mariadb unixodbc libqt6sql6-mysql libqt6sql6-odbc
  espeak-ng
  fonts-liberation
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
