#!/usr/bin/env bash
# Fuzzes the BMP loader for SECONDS (default 60) in its own build folder,
# built with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
# Fails on any crash, leak, time-out or sanitizer report; the input that
# caused it is left in build-fuzz/fuzz-run/ as crash-*, leak-*, timeout-* or oom-*.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
seconds="${1:-60}"
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang libclang-rt-14-dev cmake pkg-config libfreetype-dev libpng-dev

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTAMPEL_FUZZ=ON -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target bmp_loader_fuzz bmp_fuzz_corpus

work="$build/fuzz-run"
seeds="$work/seeds"
corpus="$work/corpus"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"
"$build/bin/bmp_fuzz_corpus" "$seeds"

# The loader prints a message for every refused file: stdout is closed so
# that the fuzzer is not slowed by millions of lines. New inputs go to
# $corpus; the seeds stay as made.
status=0
"$build/bin/bmp_loader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/" "$corpus" "$seeds" \
  2>"$work/log" || status=$?
grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "$work/log" || true
if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$work/log"; then
  echo "BMP loader fuzzing failed (exit $status); see $work/log:"
  grep -E -A20 'ERROR:|runtime error:' "$work/log" | head -60
  exit 1
fi
echo "BMP loader fuzzing: no crash, leak or sanitizer report in ${seconds} s"
