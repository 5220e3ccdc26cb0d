#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program in a folder that holds a planted library under the name
# of every library the program loads, and fails when one of them was loaded:
# the planted library creates a marker file when loaded. Control: loaded on
# purpose (LD_PRELOAD), the planted library does create its marker.
# libheif, loaded only when a HEIC picture is read, is planted too, with the
# libraries it needs, and the program is started once on a HEIC picture.
#   plant_libraries.sh PLANTED_LIBRARY PROGRAM VERSION LIBHEIF
set -euo pipefail
planted=$1 program=$2 version=$3 libheif=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/pictures"
mkdir "$folder"
export PLANTED_MARKER="$work/loaded"
noenv=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE)

# The control: the marker appears when the library is loaded.
LD_PRELOAD="$planted" "$program" --version >/dev/null || fail "--version with the control library"
[ -e "$PLANTED_MARKER" ] || fail "the planted library does not create its marker when loaded"
rm -f "$PLANTED_MARKER"

# Every library the program needs, directly and through its libraries.
mapfile -t names < <({
    readelf -d -W "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
    ldd "$program" | awk '$1 ~ /^lib/ { print $1 }'
} | sort -u)
for name in libexif.so.12 libQt6Core.so.6 libc.so.6; do
    printf '%s\n' "${names[@]}" | grep -qxF "$name" || fail "the program does not need $name"
done
heifname=$(basename "$libheif")
! printf '%s\n' "${names[@]}" | grep -qxF "$heifname" || fail "the program is linked with $heifname"
# libheif and what it needs, loaded by the program later, by name.
mapfile -t later < <({
    echo "$heifname"
    ldd "$libheif" | awk '$1 ~ /^lib/ { print $1 }'
} | sort -u)

# A HEIC picture, from a JPEG made of a PPM of one grey.
{
    printf 'P6\n64 48\n255\n'
    head -c $((64 * 48 * 3)) /dev/zero | tr '\0' '\200'
} >"$work/grey.ppm"
cjpeg -quality 90 "$work/grey.ppm" >"$work/grey.jpg" || fail "cjpeg cannot make the JPEG"
heif-enc -q 80 -o "$folder/IMG_0001.HEIC" "$work/grey.jpg" >/dev/null || fail "heif-enc cannot make the HEIC"

cd "$folder"
# One planted library at a time: loaded, it runs its constructor, and the
# program goes on as far as the symbols the real libraries give it allow.
for name in "${names[@]}"; do
    cp "$planted" "$name"
    out=$("${noenv[@]}" "$program" --version 2>&1) || fail "--version beside a planted $name: exit $?: $out"
    [ "$out" = "tarvo $version" ] || fail "--version beside a planted $name printed '$out'"
    [ ! -e "$PLANTED_MARKER" ] || fail "--version loaded $name from the current folder"
    rm "$name"
done
echo "--version loaded none of ${#names[@]} libraries from the current folder: ${names[*]}"

# All of them at once, for whole starts, with libheif's.
for name in "${names[@]}" "${later[@]}"; do cp -f "$planted" "$name"; done

# Without a display: the program ends plainly, with status 1.
set +e
"${noenv[@]}" "$program" >/dev/null 2>&1
rc=$?
set -e
[ $rc -eq 1 ] || fail "a start without a display gave exit $rc"
[ ! -e "$PLANTED_MARKER" ] || fail "a start without a display loaded a library from the current folder"

# A whole start on the offscreen platform, in this folder, ended after a while.
set +e
"${noenv[@]}" QT_QPA_PLATFORM=offscreen timeout 3 "$program" >/dev/null 2>&1
rc=$?
set -e
[ $rc -eq 124 ] || fail "the offscreen start ended by itself with exit $rc"
[ ! -e "$PLANTED_MARKER" ] || fail "the offscreen start loaded a library from the current folder"

# Started on the HEIC picture: libheif is loaded, from the system's folders,
# and the picture is shown (the loader names a picture it cannot show).
set +e
"${noenv[@]}" QT_QPA_PLATFORM=offscreen LD_DEBUG=files timeout 3 "$program" IMG_0001.HEIC \
    >/dev/null 2>"$work/heic.log"
rc=$?
set -e
[ $rc -eq 124 ] || fail "the start on a HEIC picture ended by itself with exit $rc: $(cat "$work/heic.log")"
[ ! -e "$PLANTED_MARKER" ] || fail "the start on a HEIC picture loaded a library from the current folder"
grep -q "calling init: /.*/$heifname\$" "$work/heic.log" ||
    fail "the start on a HEIC picture did not load $heifname from the system"
! grep -E "cannot show|libheif not loaded" "$work/heic.log" || fail "the HEIC picture was not shown"
echo "no library was loaded from the current folder: ${#later[@]} of libheif's planted too (${later[*]})"
