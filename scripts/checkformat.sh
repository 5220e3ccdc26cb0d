#!/usr/bin/env bash
# Fails when a product, tool or test source file differs from .clang-format.
# Usage: checkformat.sh [source folder]
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "checkformat: clang-format is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi
mapfile -d '' sources < <(find app browse details files viewers pictures fs platform tools tests \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
"$format" --dry-run --Werror "${sources[@]}"
echo "checkformat: ${#sources[@]} files as .clang-format wants them"
