#!/bin/sh
# Checks that the Windows code paths still compile: every product source is compiled with
# MinGW-w64's g++ in syntax-only mode against Qt's headers (no Qt for Windows is at hand to link
# a real Windows build). Uses the configured build's compile_commands.json; configures BUILD_DIR
# (default: build) first when it has none.
#
#   scripts/check-windows.sh
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$here/build"}

"$here/scripts/install-packages.sh" g++-mingw-w64-x86-64-posix
"$here/scripts/install-packages.sh"
if [ ! -f "$build_dir/compile_commands.json" ]; then
    # shellcheck disable=SC2086
    cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${LYSTREL_CMAKE_ARGS:-} >/dev/null
fi
exec python3 "$here/scripts/check_windows_syntax.py" "$build_dir"
