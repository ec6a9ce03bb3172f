#!/bin/sh
# Sets up a Debian 12 machine for Lystrel and then builds and starts it
# ("run") or builds it and runs the whole test suite headless ("test").
#
#   scripts/setup.sh run      install what is missing, build the program, start Lystrel
#   scripts/setup.sh test     install what is missing, build everything, run every test
#
# Environment: BUILD_DIR (default: build), JOBS (default: all cores),
# LYSTREL_CMAKE_ARGS (extra configure arguments).
set -eu

mode=${1:-run}
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$here/build"}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

"$here/scripts/install-packages.sh"

case "$mode" in
run | test) ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

# shellcheck disable=SC2086
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${LYSTREL_CMAKE_ARGS:-}

case "$mode" in
run)
    # Only what the program needs: the test suite and the benchmark are built by "test".
    cmake --build "$build_dir" -j "$jobs" --target lystrel
    exec "$build_dir/app/lystrel"
    ;;
test)
    cmake --build "$build_dir" -j "$jobs"
    cd "$build_dir"
    # shellcheck disable=SC2086
    exec ctest --output-on-failure --no-tests=error -j "$jobs" ${CTEST_ARGS:-}
    ;;
esac
