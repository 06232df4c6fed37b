#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Fuzzes every target of the list below for SECONDS each (default 60), in
# their own build folder, built with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails on any crash, leak, time-out or sanitizer
# report of any target; the input that caused it is left in
# build-fuzz/fuzz-run/TARGET/ as crash-*, leak-*, timeout-* or oom-*.
# Usage: scripts/fuzz.sh [SECONDS]
# FUZZ_RUNS=N also stops each target after N runs, whichever comes first
# (make fuzz-long); FUZZ_TARGETS="NAME ..." fuzzes only the targets named.
set -euo pipefail
seconds="${1:-60}"
runs="${FUZZ_RUNS:-}"
only="${FUZZ_TARGETS:-}"
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang libclang-rt-14-dev cmake pkg-config libfreetype-dev libpng-dev \
  fonts-dejavu-core

# One line per target: the fuzz program, the program that writes its seed
# corpus into the folder it is given, and what it fuzzes.
targets=(
  "bmp_loader_fuzz bmp_fuzz_corpus BMP loader"
  "text2bitmap_fuzz text2bitmap_fuzz_corpus text-to-bitmap library"
  "glyph_set_fuzz glyph_set_fuzz_corpus glyph-set loader and same-as-fast-OSD texts"
  "command_line_fuzz command_line_fuzz_corpus command-line parser"
  "sim_driver_config_fuzz sim_driver_config_fuzz_corpus simulated driver's description parser"
  "resource_changes_fuzz resource_changes_fuzz_corpus passes under resource, clock and stream changes"
  "config_file_fuzz config_file_fuzz_corpus configuration file's parser"
)

# Options of one target only. The text library's inputs differ a
# hundredfold in cost (a 255-pixel glyph with a full-size border against a
# small one): weighing each input by its running time when choosing what to
# mutate doubles its runs a second and reaches as much code.
declare -A target_options=(
  [text2bitmap_fuzz]="-entropic_scale_per_exec_time=1"
)

if [ -n "$only" ]; then
  chosen=()
  for target in "${targets[@]}"; do
    read -r fuzzer _ <<<"$target"
    for name in $only; do
      if [ "$name" = "$fuzzer" ]; then chosen+=("$target"); fi
    done
  done
  if [ "${#chosen[@]}" -eq 0 ]; then
    echo "FUZZ_TARGETS names none of the targets: $only" >&2
    exit 2
  fi
  targets=("${chosen[@]}")
fi
limits=(-max_total_time="$seconds")
if [ -n "$runs" ]; then limits+=(-runs="$runs"); fi

build="build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTAMPEL_FUZZ=ON -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF >/dev/null
programs=()
for target in "${targets[@]}"; do
  read -r fuzzer seed_maker _ <<<"$target"
  programs+=("$fuzzer" "$seed_maker")
done
cmake --build "$build" -j 2 --target "${programs[@]}"

# A figure of the run's closing statistics (-print_final_stats=1).
final_stat() { sed -n "s/^stat::$1: *//p" "$work/log" | tail -n 1; }

failed=0
for target in "${targets[@]}"; do
  read -r fuzzer seed_maker what <<<"$target"
  work="$build/fuzz-run/$fuzzer"
  seeds="$work/seeds"
  corpus="$work/corpus"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  "$build/bin/$seed_maker" "$seeds"

  # The code under test prints a message for every refused input: stdout is
  # closed so that the fuzzer is not slowed by millions of lines. New inputs
  # go to $corpus; the seeds stay as made.
  read -r -a options <<<"${target_options[$fuzzer]:-}"
  status=0
  "$build/bin/$fuzzer" "${limits[@]}" "${options[@]}" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/" "$corpus" "$seeds" \
    2>"$work/log" || status=$?
  echo "== $what ($fuzzer)"
  echo "executions $(final_stat number_of_executed_units), exec/s $(final_stat average_exec_per_sec)," \
    "new units $(final_stat new_units_added), peak RSS $(final_stat peak_rss_mb) MB"
  grep -E '^Done ' "$work/log" || true
  if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|broken promise' "$work/log"; then
    echo "$what fuzzing failed (exit $status); see $work/log:"
    grep -E -A20 'ERROR:|runtime error:|broken promise' "$work/log" | head -60
    failed=1
  else
    echo "$what fuzzing: no crash, leak or sanitizer report in ${seconds} s${runs:+ or $runs runs}"
  fi
done
exit "$failed"
