#!/bin/sh
# Builds Lystrel with AddressSanitizer and UndefinedBehaviorSanitizer (-DLYSTREL_SANITIZE=ON) and
# runs the whole test suite under CTest. Any sanitizer report fails the test that caused it.
#
#   scripts/sanitize.sh [ctest arguments...]
#
# Environment: BUILD_DIR (default: build-asan), JOBS (default: all cores).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$here/build-asan"}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLYSTREL_SANITIZE=ON -DLYSTREL_BUILD_BENCH=OFF
cmake --build "$build_dir" -j "$jobs"

# Leaks are not checked: Qt keeps process-wide objects (fonts, the platform plug-in, ICU) alive
# until exit, and the program's own end is an _exit that skips every destructor on purpose.
# Everything else (use after free, overflows, undefined behaviour) stops the test at once.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

cd "$build_dir"
exec ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
