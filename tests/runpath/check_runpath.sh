#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a program's run path (DT_RUNPATH or DT_RPATH) holds an entry
# that a folder of pictures could reach: an empty entry (the loader reads it
# as the current folder), a relative one, or one built on $ORIGIN or another
# loader token. Absolute folders are allowed.
#   check_runpath.sh ELF_FILE...
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
[ $# -gt 0 ] || fail "no file to check"

for file in "$@"; do
    dynamic=$(readelf -d -W "$file") || fail "$file: readelf cannot read it"
    grep -q '(NEEDED)' <<<"$dynamic" || fail "$file: no dynamic section read"
    while IFS= read -r line; do
        [[ $line =~ \((RUNPATH|RPATH)\).*:\ \[(.*)\]$ ]] || continue
        kind=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
        [ -n "$value" ] || fail "$file: empty $kind"
        # awk keeps empty fields, also a leading or trailing one.
        while IFS= read -r entry; do
            [ -n "$entry" ] || fail "$file: $kind [$value] has an empty entry (the current folder)"
            [[ $entry != *'$'* ]] || fail "$file: $kind [$value] has the loader token entry '$entry'"
            [[ $entry == /* ]] || fail "$file: $kind [$value] has the relative entry '$entry'"
        done < <(awk -v s="$value" 'BEGIN { n = split(s, e, ":"); for (i = 1; i <= n; i++) print e[i] }')
        echo "$file: $kind [$value]"
    done < <(grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic")
done
echo "checked the run paths of $# files"
