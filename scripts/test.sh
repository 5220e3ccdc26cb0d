#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and runs every test, then builds the Exif fuzzer with clang
# in build-fuzz/ and runs it for a minute (scripts/fuzz.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
(cd "$top/build" && ctest --output-on-failure -j2 --timeout 600)
"$top/scripts/fuzz.sh"
