#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Exif fuzzer with clang (libFuzzer, address and undefined-behaviour
# checks) in build-fuzz/ and runs it for FUZZ_SECONDS (60) on the corpus kept
# there, grown from seeds made here: a small camera-style JPEG with Exif,
# the same with a turned orientation, the same as HEIC, and a memo line of
# Exif details. A crash, a hang, a leak or a runaway allocation fails, and
# the input that did it is left in build-fuzz/ (crash-*, timeout-*, leak-*,
# oom-*); replay with
#   build-fuzz/fuzz_exif build-fuzz/crash-...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
out="$top/build-fuzz"
seconds=${FUZZ_SECONDS:-60}

CXX=clang++ cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON >/dev/null
cmake --build "$out" -j"$(nproc)" --target fuzz_exif

seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$out/corpus"
{ printf 'P6\n8 8\n255\n'; head -c 192 /dev/zero | tr '\0' '\200'; } >"$seeds/plain.ppm"
cjpeg -quality 50 "$seeds/plain.ppm" >"$seeds/exif.jpg"
rm "$seeds/plain.ppm"
exiftool -q -overwrite_original -n -Make=Camera -Model=Seed -FNumber=2.8 -ExposureTime=0.008 \
    -FocalLength=35 -ISO=200 -Flash=1 -DateTimeOriginal='2024:05:06 07:08:09' \
    -Orientation=1 "$seeds/exif.jpg"
exiftool -q -n -Orientation=6 -ApertureValue=3 -ShutterSpeedValue=7 -FNumber= -ExposureTime= \
    -o "$seeds/turned.jpg" "$seeds/exif.jpg"
printf '|Exif|F=28/10|T=1/125|FL=35/1|LENS=24/1|ISO=200|FLASH=1' >"$seeds/memo.txt"
heif-enc -q 50 -o "$seeds/picture.heic" "$seeds/exif.jpg" >/dev/null

cd "$out"
log="$out/fuzz.log"
echo "fuzz_exif: running ${seconds} s (log in $log)"
if ! "$out/fuzz_exif" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/corpus" "$seeds" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz_exif FAILED: the input is in $out (crash-*, timeout-*, leak-*, oom-*)" >&2
    exit 1
fi
grep -E '^(Done|stat::)' "$log"
