#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and starts the viewer. Without an argument it opens in a
# demo folder of camera-style pictures made for it; with a folder, there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" tarvo makedemo

if [ $# -ge 1 ]; then
    folder=$1
else
    folder="$top/demo"
    [ -f "$folder/PIC00012.JPG" ] || "$top/build/tools/makedemo/makedemo" "$folder"
fi
cd "$folder"
exec "$top/build/tarvo"
