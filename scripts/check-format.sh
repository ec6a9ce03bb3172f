#!/bin/sh
# Checks that every C++ source of the project is laid out as the root .clang-format says
# (clang-format 14, as Debian 12 ships it); with --fix, formats them in place instead.
#
#   scripts/check-format.sh [--fix]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

"$here/scripts/install-packages.sh" clang-format
format=$(command -v clang-format-14 || command -v clang-format)

# shellcheck disable=SC2046
set -- "${1:-}" $(git ls-files '*.cpp' '*.h')
mode=$1
shift
if [ "$mode" = "--fix" ]; then
    exec "$format" -i "$@"
fi
if ! "$format" --dry-run --Werror "$@"; then
    echo "clang-format: these files differ from .clang-format; scripts/check-format.sh --fix formats them" >&2
    exit 1
fi
