#!/bin/sh
# Builds the libFuzzer target with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs it on the playlist reading path for the given number of seconds.
#
#   scripts/fuzz.sh SECONDS
#
# Installs clang and its runtime libraries (Debian clang, libclang-rt-14-dev) when they are
# missing. The growing corpus is kept in <build>/fuzz-corpus, seeded from fuzz/corpus; a crash,
# a hang or a failed check leaves its input in <build>/fuzz-artifacts and the script fails.
# Environment: BUILD_DIR (default: build-fuzz), JOBS (build jobs, default: all cores),
# FUZZ_MAX_LEN (largest input, default 65536), FUZZ_FORK (parallel fuzzing processes, default 1),
# FUZZ_LEAKS=1 (check for leaks after every input).
set -eu

seconds=${1:-}
case "$seconds" in
'' | *[!0-9]*)
    echo "usage: $0 SECONDS" >&2
    exit 2
    ;;
esac

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$here/build-fuzz"}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

packages="clang libclang-rt-14-dev build-essential cmake pkgconf qt6-base-dev qt6-base-dev-tools \
libgl-dev libxkbcommon-dev libxcb1-dev qt6-qpa-plugins"
# shellcheck disable=SC2086
"$here/scripts/install-packages.sh" $packages

CC=clang CXX=clang++ cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLYSTREL_FUZZ=ON -DLYSTREL_SANITIZE=ON -DLYSTREL_BUILD_TESTS=OFF -DLYSTREL_BUILD_BENCH=OFF
cmake --build "$build_dir" -j "$jobs" --target fuzz_playlist_reader

corpus="$build_dir/fuzz-corpus"
artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
cp -n "$here"/fuzz/corpus/* "$corpus"/ 2>/dev/null || true

# Leak checking is off by default: libFuzzer's check after every input that leaves memory behind
# cuts the rate from about a hundred inputs a second to about ten. FUZZ_LEAKS=1 turns it on;
# fuzz/lsan.supp then hides fontconfig's one-time allocations, below Qt (none of ours were found).
leaks=0
if [ "${FUZZ_LEAKS:-0}" = 1 ]; then
    leaks=1
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=$leaks:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export QT_QPA_PLATFORM=offscreen

fork=""
if [ "${FUZZ_FORK:-1}" -gt 1 ]; then
    fork="-fork=$FUZZ_FORK"
fi

cd "$build_dir"
set +e
# shellcheck disable=SC2086
"$build_dir/fuzz/fuzz_playlist_reader" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -max_len="${FUZZ_MAX_LEN:-65536}" $fork \
    -dict="$here/fuzz/playlist.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$corpus" "$here/fuzz/corpus" 2>"$build_dir/fuzz-last.log"
rc=$?
set -e
tail -n 25 "$build_dir/fuzz-last.log"
runs=$(grep -E '^stat::number_of_executed_units:' "$build_dir/fuzz-last.log" | awk '{s += $2} END {print s + 0}')
if [ "$runs" -eq 0 ]; then # fork mode prints no final statistics: take the last status line
    runs=$(grep -oE '^#[0-9]+' "$build_dir/fuzz-last.log" | tail -n 1 | tr -d '#')
fi
echo "fuzz_playlist_reader: ${seconds} s, ${runs} inputs tried, exit status $rc (log: $build_dir/fuzz-last.log)"
exit $rc
