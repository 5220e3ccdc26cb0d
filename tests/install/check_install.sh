#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix and checks the tree: every file in
# its place and nothing else, the launchers and the AppStream file valid, the
# manual page rendering, the installed program answering --version, --help
# and a wrong argument without a display, and its run path. The launcher is
# the desktop's program for JPEG and HEIC pictures but never for folders
# (gio mime on a clean data tree, as GLib picks defaults), Dolphin offers it
# for folders, and tarvo-open opens the first of several pictures. Then the Debian
# package is made from the build, holds a program without a run path and
# must pass lintian without errors.
#   check_install.sh BUILD_DIR PREFIX APP_ID VERSION
set -euo pipefail
build=$1 prefix=$2 id=$3 version=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/tarvo
    bin/tarvo-open
    share/tarvo/Tarvo.hlp
    "share/applications/$id.desktop"
    "share/kio/servicemenus/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    share/man/man1/tarvo.1.gz
    share/man/man1/tarvo-open.1.gz
    share/doc/tarvo/copyright
    share/doc/tarvo/changelog.Debian.gz
    "share/icons/hicolor/scalable/apps/$id.svg"
    "share/icons/hicolor/32x32/apps/$id.png"
)
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/tarvo" ] && [ -x "$prefix/bin/tarvo-open" ] || fail "programs not executable"
# Exactly these files: no tools, tests or benchmarks.
found=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$found" = "$wanted" ] || fail "installed tree differs:"$'\n'"$(diff <(echo "$wanted") <(echo "$found"))"

desktop-file-validate "$prefix/share/applications/$id.desktop"
grep -q '^MimeType=image/jpeg;image/heif;image/heic;$' "$prefix/share/applications/$id.desktop" \
    || fail "the launcher does not take JPEG and HEIC pictures alone"
grep -q '^Exec=tarvo-open %F$' "$prefix/share/applications/$id.desktop" \
    || fail "the launcher does not pass the files in one start"
menu="$prefix/share/kio/servicemenus/$id.desktop"
for line in '^Type=Service$' '^MimeType=inode/directory;$' '^Actions=openFolder;$' \
            '^\[Desktop Action openFolder\]$' '^Exec=tarvo-open %F$' "^Icon=$id\$"; do
    grep -q "$line" "$menu" || fail "the folder menu lacks $line"
done

# Which program GLib makes the default, on a data tree holding only ours
# (update-desktop-database writes its cache into a copy, not the tree).
glib=$(mktemp -d)
trap 'rm -rf "$glib"' EXIT
mkdir -p "$glib/share" "$glib/home"
cp -r "$prefix/share/applications" "$prefix/share/kio" "$glib/share/"
update-desktop-database "$glib/share/applications"
giomime() {
    env -i PATH="$prefix/bin:/usr/bin:/bin" LC_ALL=C.UTF-8 HOME="$glib/home" \
        XDG_DATA_HOME="$glib/home/data" XDG_CONFIG_HOME="$glib/home/config" \
        XDG_DATA_DIRS="$glib/share" XDG_CONFIG_DIRS="$glib/etc" gio mime "$1" 2>&1 || true
}
for type in image/jpeg image/heif image/heic; do
    grep -q "^Default application for .$type.: $id.desktop$" <<<"$(giomime "$type")" \
        || fail "not the default for $type: $(giomime "$type")"
done
folders=$(giomime inode/directory)
! grep -q "$id" <<<"$folders" || fail "registered for folders: $folders"
grep -q "^No default applications for .inode/directory.$" <<<"$folders" \
    || fail "gio mime inode/directory printed '$folders'"

# Several pictures from a file manager: one program, on the first of them.
mkdir -p "$glib/bin"
cp "$prefix/bin/tarvo-open" "$glib/bin/"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$glib/started" >"$glib/bin/tarvo"
chmod +x "$glib/bin/tarvo"
"$glib/bin/tarvo-open" "/p/first one.jpg" /p/second.jpg /p/third.heic
[ "$(cat "$glib/started")" = $'--\n/p/first one.jpg' ] \
    || fail "tarvo-open with three pictures started: $(cat "$glib/started")"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$prefix/share/metainfo/$id.metainfo.xml" \
    || fail "the AppStream file does not name the licence"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"

# The manual page renders without a warning and tells the essentials.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/tarvo.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/tarvo.1.gz" 2>/dev/null | sed "s/.\x08//g")
for word in Tarvo.det Tarvo.hlp QT_QPA_PLATFORM WAYLAND_DISPLAY KEYS ENVIRONMENT FILES "--version" \
            "REPORTING BUGS" "Page Down" Escape Ctrl+Z servicemenus; do
    grep -qF -- "$word" <<<"$page" || fail "man page lacks $word"
done

# Without any display: the program answers and exits before needing one.
noenv=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE)
out=$("${noenv[@]}" "$prefix/bin/tarvo" --version) || fail "--version exit $?"
[ "$out" = "tarvo $version" ] || fail "--version printed '$out'"
out=$("${noenv[@]}" "$prefix/bin/tarvo" --help) || fail "--help exit $?"
grep -q "^Usage: tarvo" <<<"$out" || fail "--help printed '$out'"
set +e
err=$("${noenv[@]}" "$prefix/bin/tarvo" -x 2>&1 >/dev/null); rc=$?
set -e
[ $rc -eq 2 ] || fail "an unknown option gave exit $rc"
grep -q "Usage: tarvo" <<<"$err" || fail "an unknown option printed '$err'"
set +e
err=$("${noenv[@]}" "$prefix/bin/tarvo" "$prefix/no such folder" 2>&1 >/dev/null); rc=$?
set -e
[ $rc -eq 1 ] || fail "a missing folder gave exit $rc"
grep -q "cannot open" <<<"$err" || fail "a missing folder printed '$err'"
out=$("$prefix/bin/tarvo-open" --help) || fail "tarvo-open --help exit $?"
# The libraries are the system's: no run path reaches a picture folder.
"$(dirname "$0")/../runpath/check_runpath.sh" "$prefix/bin/tarvo"
echo "installed tree in $prefix is complete"

# The Debian package, made in a folder of its own, and lintian on it.
debdir="$prefix-deb"
rm -rf "$debdir"
mkdir -p "$debdir"
(cd "$debdir" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack failed"
deb=$(ls "$debdir"/tarvo_*.deb)
maintainer=$(dpkg-deb --field "$deb" Maintainer)
[ "$maintainer" = "Tarvo developers <tarvo@tarvo.org>" ] || fail "maintainer '$maintainer'"
# libheif is not linked, so shlibdeps cannot find it: the package names it.
depends=$(dpkg-deb --field "$deb" Depends)
grep -qE '(^|, )libheif[0-9]+( |,|$)' <<<"$depends" || fail "the package does not depend on libheif: $depends"
contents=$(dpkg-deb --contents "$deb")
grep -q "usr/share/doc/tarvo/copyright$" <<<"$contents" || fail "no copyright file in the package"
dpkg-deb -x "$deb" "$debdir/tree"
"$(dirname "$0")/../runpath/check_runpath.sh" "$debdir/tree/usr/bin/tarvo"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors on $deb"
echo "the package $deb passes lintian"
