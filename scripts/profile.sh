#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Instructions per steady pass of a simulated 1080p stream, counted by
# callgrind (the same figures whatever else the machine is doing):
#   scripts/profile.sh [BUILD] [PASSES]
# Each mode is measured without a configuration and with one (mode+conf: a
# time zone with summer time, day-first date, a camera name and, in the
# FreeType mode, outlined text).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
passes=${2:-200}
command -v valgrind >/dev/null || bash scripts/install-deps.sh valgrind
cmake --build "$build" --target stampel_pass_profile >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-10s %-14s %16s\n' mode measured instructions/pass
for mode in fastosd freetype; do
  for config in "" configured; do
    for what in pass compose-time compose-all; do
      valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect='*profiled_passes*' \
        "$build/bin/stampel_pass_profile" "$mode" "$what" "$passes" $config 2>"$out/log" || {
        cat "$out/log"; exit 1; }
      total=$(grep -E '^(summary|totals):' "$out/cg" | head -1 | awk '{print $2}')
      printf '%-10s %-14s %16d\n' "$mode${config:+"+conf"}" "$what" $((total / passes))
    done
  done
done
