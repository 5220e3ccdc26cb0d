#!/usr/bin/env bash
# Fails when product code outside the file layer (fs/) and the desktop
# (platform/) reaches the system's files itself: a system file header, Qt's
# path classes, or a raw status. Each place is named by file and line.
# Usage: checkdoor.sh [source folder]
#        checkdoor.sh --self-test   (shows that each kind of place is caught)
set -euo pipefail

# The folders whose files must go through fs/.
folders=(app browse details files viewers pictures)

# What counts as a call past the door, each with the reason shown.
rules=(
    '#include[[:space:]]*<(sys/stat|fcntl|dirent|unistd)\.h>|a system file header'
    '\bQFileInfo\b|QFileInfo on a path'
    '\bQDir\b|QDir on a path'
    '\bQFile\b|QFile on a path'
    '\b(encodeName|decodeName)\b|a path encoded by Qt'
    '\bstruct[[:space:]]+stat\b|a raw struct stat'
)

# Prints every place under `top` that breaks a rule; gives how many.
check() {
    local top=$1 found=0 rule pattern reason file line text
    local -a present=()
    for f in "${folders[@]}"; do
        [ -d "$top/$f" ] && present+=("$f")
    done
    [ ${#present[@]} -eq 0 ] && { echo 0; return; }
    for rule in "${rules[@]}"; do
        pattern=${rule%|*}
        reason=${rule##*|}
        while IFS=: read -r file line text; do
            [ -n "$file" ] || continue
            echo "$file:$line: $reason outside fs/: ${text#"${text%%[![:space:]]*}"}" >&2
            found=$((found + 1))
        done < <(cd "$top" && grep -rnE --include='*.cpp' --include='*.h' "$pattern" "${present[@]}" | sort -t: -k1,1 -k2,2n || true)
    done
    echo "$found"
}

if [ "${1:-}" = "--self-test" ]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp"/{app,browse,details,files,viewers,pictures,fs,platform}
    # One place of each kind, each in a folder of its own where it fits.
    cat >"$tmp/app/a.cpp" <<'EOF'
#include <sys/stat.h>
#include <fcntl.h>
#include <dirent.h>
#include <unistd.h>
EOF
    cat >"$tmp/browse/b.cpp" <<'EOF'
QString n = QFileInfo(p).fileName();
QString c = QDir::cleanPath(p);
QFile f(p);
EOF
    cat >"$tmp/details/c.h" <<'EOF'
QByteArray b = QFile::encodeName(p);
EOF
    cat >"$tmp/pictures/d.cpp" <<'EOF'
QString s = QString(QFile::decodeName(b));
struct stat st;
EOF
    # Allowed: the file layer and the desktop, names that only look alike.
    cat >"$tmp/fs/e.cpp" <<'EOF'
#include <sys/stat.h>
struct stat st;
QDir d;
EOF
    cat >"$tmp/platform/f.cpp" <<'EOF'
#include <unistd.h>
QFile f(p);
EOF
    cat >"$tmp/viewers/g.cpp" <<'EOF'
QFileDevice *device; // a device, not a path
fs::EntryInfo info;  // the file layer's own answer
QString statusText;
EOF
    # 4 headers, QFileInfo, QDir, QFile, encodeName and decodeName (each
    # also a QFile), struct stat: 12 findings.
    expected=12
    got=$(check "$tmp" 2>"$tmp/out")
    cat "$tmp/out"
    for place in app/a.cpp:1 app/a.cpp:4 browse/b.cpp:1 browse/b.cpp:2 browse/b.cpp:3 \
        details/c.h:1 pictures/d.cpp:1 pictures/d.cpp:2; do
        grep -q "^$place: " "$tmp/out" || { echo "checkdoor self-test: $place not named" >&2; exit 1; }
    done
    if grep -qE '^(fs|platform|viewers)/' "$tmp/out"; then
        echo "checkdoor self-test: an allowed place was named" >&2
        exit 1
    fi
    if [ "$got" -ne "$expected" ]; then
        echo "checkdoor self-test: $got places found, $expected expected" >&2
        exit 1
    fi
    echo "checkdoor self-test: all $expected planted places found, none of the allowed ones"
    exit 0
fi

top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
found=$(check "$top")
if [ "$found" -ne 0 ]; then
    echo "checkdoor: $found places reach the system outside fs/; move them into fs/" >&2
    exit 1
fi
echo "checkdoor: ${folders[*]} reach the system only through fs/"
