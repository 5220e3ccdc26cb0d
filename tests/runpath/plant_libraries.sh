#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program in a folder that holds a planted library under the name
# of every library the program loads, and fails when one of them was loaded:
# the planted library creates a marker file when loaded. Control: loaded on
# purpose (LD_PRELOAD), the planted library does create its marker.
#   plant_libraries.sh PLANTED_LIBRARY PROGRAM VERSION
set -euo pipefail
planted=$1 program=$2 version=$3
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

# All of them at once, for whole starts.
for name in "${names[@]}"; do cp "$planted" "$name"; done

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
echo "no library was loaded from the current folder"
