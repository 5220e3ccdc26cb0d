#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing need, from Debian's archive.
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev qt6-base-private-dev libgl-dev libx11-dev xvfb xauth xdotool
          libjpeg-turbo-progs fonts-liberation fonts-dejavu-core
          desktop-file-utils appstream man-db dpkg-dev file lintian
          cups-daemon cups-client cups-filters poppler-utils
          pkg-config libexif-dev libfontconfig-dev libjpeg62-turbo-dev libimage-exiftool-perl libheif-dev libheif-examples
          libglib2.0-bin gvfs dbus-daemon trash-cli
          dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
          clang-format ccache mold clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
