#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the checks of .clang-tidy over the product and tool
# sources, or over the .cpp files named. It needs a build in build/ (the
# compile commands and Qt's generated headers); without one it builds first.
# About 10 minutes for the product code on two cores, so CI does not run it.
# Known false alarm: clang-analyzer reports a leak inside QTimer::singleShot
# for a call with a receiver and a slot.
# Usage: tidy.sh [FILE.cpp...]      TIDY_JOBS sets the parallel runs (2).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ]; then
    echo "tidy: run-clang-tidy is not installed (apt-get install clang-tidy)" >&2
    exit 1
fi
jobs=${TIDY_JOBS:-2}
if [ ! -f build/compile_commands.json ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    nice cmake --build build -j"$jobs" >/dev/null
fi
if [ $# -gt 0 ]; then
    files=()
    for f in "$@"; do files+=("$(realpath "$f")"); done
else
    files=("^$top/(app|browse|details|files|viewers|platform|tools)/.*\\.cpp\$")
fi
nice "$tidy" -p build -j"$jobs" -quiet -header-filter="^$top/(app|browse|details|files|viewers|platform|tools)/" "${files[@]}" 2>/dev/null
