#!/bin/sh
# Builds Lystrel with AddressSanitizer and UndefinedBehaviorSanitizer (-DLYSTREL_SANITIZE=ON) and
# runs the whole test suite under CTest. Any sanitizer report fails the test that caused it.
#
#   scripts/sanitize.sh [ctest arguments...]
#
# Environment: BUILD_DIR (default: build-asan), JOBS (default: all cores), LYSTREL_CMAKE_ARGS
# (extra configure arguments), CC and CXX (the compiler, at the first configure of BUILD_DIR).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$here/build-asan"}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

"$here/scripts/install-packages.sh"

# shellcheck disable=SC2086
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLYSTREL_SANITIZE=ON -DLYSTREL_BUILD_BENCH=OFF \
    -DLYSTREL_BUILD_TESTS=ON ${LYSTREL_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"

# Leaks are checked too (the suite has none, Qt's included, so no suppressions are needed). The
# program's own end is an _exit that skips the leak check on purpose. Any report stops the test.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

cd "$build_dir"
exec ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
