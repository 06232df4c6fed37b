#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Instructions counted by callgrind (the same figures whatever else the
# machine is doing):
#   scripts/profile.sh [BUILD] [PASSES] [SHORT_S LONG_S]
#
# 1. Steady passes of a simulated 1080p stream inside one process
#    (bench/pass_profile.cpp), PASSES of each, each mode without a
#    configuration and with one (mode+conf: a time zone with summer time,
#    day-first date, a camera name and, in the FreeType mode, outlined text).
# 2. The daemon itself, black-box, against the simulated camera of
#    stampel-mkroot (two streams, 720p and 1080p), in each mode: it runs under
#    callgrind for SHORT_S and for LONG_S seconds (default 15 and 45); the
#    difference of the two totals over the difference of their stream-passes
#    is the cost of one steady stream-pass, with start-up and the glyph
#    caches' warm-up cancelled out. Next to it, SDL_ttf rendering the same
#    five texts (when the bench was built with it).
# DAEMON_ONLY=1 runs the second part alone (a build without the benches).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
passes=${2:-200}
short=${3:-15}
long=${4:-45}
command -v valgrind >/dev/null || bash scripts/install-deps.sh valgrind
daemon_only=${DAEMON_ONLY:-0}
if [ "$daemon_only" = 1 ]; then
  cmake --build "$build" --target stampel stampel-mkroot >/dev/null
else
  cmake --build "$build" --target stampel_pass_profile stampel stampel-mkroot >/dev/null
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

total_of() { grep -E '^(summary|totals):' "$1" | head -1 | awk '{print $2}'; }

[ "$daemon_only" = 1 ] || printf '%-10s %-14s %16s\n' mode measured instructions/pass
for mode in fastosd freetype; do
  [ "$daemon_only" = 1 ] && break
  for config in "" configured; do
    for what in pass compose-time compose-all; do
      valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect='*profiled_passes*' \
        "$build/bin/stampel_pass_profile" "$mode" "$what" "$passes" $config 2>"$out/log" || {
        cat "$out/log"; exit 1; }
      printf '%-10s %-14s %16d\n' "$mode${config:+"+conf"}" "$what" $(($(total_of "$out/cg") / passes))
    done
  done
done

# SDL_ttf on the same texts, all five and the time alone (its glyph cache warm).
anchor_all=0
if [ "$daemon_only" != 1 ] && "$build/bin/stampel_pass_profile" sdl-ttf-all 1 >/dev/null 2>&1; then
  for what in sdl-ttf-all sdl-ttf-time; do
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect='*profiled_anchor*' \
      "$build/bin/stampel_pass_profile" "$what" "$passes" 2>"$out/log" || { cat "$out/log"; exit 1; }
    n=$(($(total_of "$out/cg") / passes))
    [ "$what" = sdl-ttf-all ] && anchor_all=$n
    printf '%-10s %-14s %16d\n' anchor "$what" "$n"
  done
fi

# One run of the daemon under callgrind for $2 seconds; prints
# "instructions stream-passes".
daemon_run() {
  local mode=$1 seconds=$2 root="$out/root-$1-$2"
  "$build/bin/stampel-mkroot" "$root" >/dev/null
  local args=(-r -s 0,1)
  [ "$mode" = freetype ] && args=(-r -f 0 -s 0,1)
  STAMPEL_SIM_ROOT="$root" valgrind --tool=callgrind --callgrind-out-file="$out/cg-$mode-$seconds" \
    "$build/bin/stampel" "${args[@]}" >"$out/stdout-$mode-$seconds" 2>"$out/stderr-$mode-$seconds" &
  local pid=$!
  sleep "$seconds"
  kill -TERM "$pid"
  wait "$pid" || true
  # Every stream-pass submits its stream's overlay once (the hiding at the
  # end is in both runs and cancels out).
  local stream_passes
  stream_passes=$(grep -c '"request":"set_overlay_insert"' "$root/var/iav/requests.log" || true)
  echo "$(total_of "$out/cg-$mode-$seconds") $stream_passes"
}

printf '\n%-10s %12s %12s %18s %10s\n' mode "passes ${short}s" "passes ${long}s" instructions/pass "/ SDL_ttf"
for mode in fastosd freetype; do
  read -r i_short p_short < <(daemon_run "$mode" "$short")
  read -r i_long p_long < <(daemon_run "$mode" "$long")
  per_pass=$(((i_long - i_short) / (p_long - p_short)))
  ratio=-
  [ "$anchor_all" -gt 0 ] && ratio=$(awk -v a="$per_pass" -v b="$anchor_all" 'BEGIN { printf "%.3f", a / b }')
  printf '%-10s %12d %12d %18d %10s\n' "$mode" "$p_short" "$p_long" "$per_pass" "$ratio"
done
