#!/usr/bin/env bash
# Installs every Debian package the program and its tests need. Idempotent: apt is
# skipped when all packages are present already.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev qt6-svg-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libgl-dev
  libsqlite3-dev sqlite3 nlohmann-json3-dev libspdlog-dev libcpp-httplib-dev libssl-dev
  libarchive-dev libarchive-tools libsdl2-dev libx11-dev libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth osslsigncode openbox trayer xdotool
  chromium fonts-noto-cjk fonts-noto-color-emoji
  locales
  wine wine64 gcc-mingw-w64-x86-64-win32 gcc-mingw-w64-i686-win32
)
# The web page is built with Node's npm; the machine's own Node is used when it has one.
command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
