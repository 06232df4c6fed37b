#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# What the daemon asks of the kernel in steady operation, against the
# simulated camera of stampel-mkroot (two streams, 720p and 1080p), in each
# mode:
#   scripts/wakeups.sh [BUILD] [SECONDS]
# - system calls per stream-pass: `strace -c -f` over SECONDS (default 60),
#   divided by the stream-passes the run submitted, with the five most
#   frequent calls;
# - processor time per hour: user + system time of a run without strace
#   over SECONDS, after 10 s of start-up and warm-up, scaled to an hour.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
command -v strace >/dev/null || bash scripts/install-deps.sh strace
cmake --build "$build" --target stampel stampel-mkroot >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

args_of() { if [ "$1" = freetype ]; then echo "-r -f 0 -s 0,1"; else echo "-r -s 0,1"; fi; }
inserts() { grep -c '"request":"set_overlay_insert"' "$1/var/iav/requests.log" || true; }
# Nanoseconds the process has run on a processor, user and system time
# together (the scheduler's own count, finer than the 10 ms ticks of /proc/PID/stat).
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

for mode in fastosd freetype; do
  # System calls.
  root="$out/strace-$mode"
  "$build/bin/stampel-mkroot" "$root" >/dev/null
  # shellcheck disable=SC2046
  STAMPEL_SIM_ROOT="$root" strace -f -c -o "$out/strace-$mode.txt" "$build/bin/stampel" $(args_of "$mode") \
    >/dev/null 2>&1 &
  tracer=$!
  sleep "$seconds"
  daemon=$(pgrep -P "$tracer" | head -1)
  kill -TERM "$daemon"
  wait "$tracer" || true
  passes=$(inserts "$root")
  calls=$(awk '$NF == "total" {print $4}' "$out/strace-$mode.txt")
  echo "== $mode: $calls system calls over ${seconds}s, $passes stream-passes:" \
    "$(awk -v c="$calls" -v p="$passes" 'BEGIN { printf "%.1f", c / p }') a stream-pass"
  # Columns: % time, seconds, usecs/call, calls, [errors,] name.
  awk 'NR > 2 && $NF != "total" && $1 !~ /^-/ { print $NF, $4 }' "$out/strace-$mode.txt" |
    sort -k2 -n -r | head -5 | sed 's/^/   /'

  # Processor time.
  root="$out/cpu-$mode"
  "$build/bin/stampel-mkroot" "$root" >/dev/null
  # shellcheck disable=SC2046
  STAMPEL_SIM_ROOT="$root" "$build/bin/stampel" $(args_of "$mode") >/dev/null 2>&1 &
  daemon=$!
  sleep 10
  before=$(cpu_ns "$daemon")
  sleep "$seconds"
  after=$(cpu_ns "$daemon")
  kill -TERM "$daemon"
  wait "$daemon" || true
  echo "   processor time: $(awk -v t=$((after - before)) -v s="$seconds" \
    'BEGIN { printf "%.2f s an hour (%.3f s in %d s)", t / 1e9 * 3600 / s, t / 1e9, s }')"
done
