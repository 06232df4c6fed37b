#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# How many lines the daemon logs in a day, at the default and the quiet log
# level, on the simulated camera of stampel-mkroot (two streams, 720p and
# 1080p, the same-as-fast-OSD mode):
#   scripts/log-rate.sh [BUILD] [SECONDS]
# - healthy: the camera as stampel-mkroot makes it;
# - lasting faults, each for the whole run: the 1080p glyph set taken away
#   (stream 1 is hidden until it comes back), and a third stream of 848x480
#   whose time text passes its right edge (moved left onto it, with a
#   warning).
# Each of the four runs is counted twice: at 10 s (the start-up and every
# fault it meets, said once) and SECONDS (default 60) later. The lines in
# between are the steady ones; a day is one start plus 86400 s of them:
#   lines a day = lines at 10 s + steady lines / SECONDS x 86400
# (the stop adds its few lines once more).
set -euo pipefail
build=${1:-build}
seconds=${2:-60}
bin="$build/bin/stampel"
mkroot="$build/bin/stampel-mkroot"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start_run() {
  local name=$1 fault=$2; shift 2
  local root="$work/$name-root"
  "$mkroot" "$root" >/dev/null
  local streams=0,1
  case $fault in
  glyphs) rm "$root/etc/init.d/Qirel_Res/ttf/3_f_m.bin" ;;
  edge) echo 'stream 2 2 848 480' >>"$root/dev/iav"; streams=0,1,2 ;;
  esac
  STAMPEL_SIM_ROOT="$root" "$bin" -r -s "$streams" "$@" >"$work/$name.log" 2>&1 &
  echo $! >"$work/$name.pid"
}

names=(healthy-default healthy-quiet glyphs-default glyphs-quiet edge-default edge-quiet)
start_run healthy-default none
start_run healthy-quiet none -q
start_run glyphs-default glyphs
start_run glyphs-quiet glyphs -q
start_run edge-default edge
start_run edge-quiet edge -q
sleep 10
declare -A first
for name in "${names[@]}"; do first[$name]=$(wc -l <"$work/$name.log"); done
sleep "$seconds"
for name in "${names[@]}"; do
  steady=$(( $(wc -l <"$work/$name.log") - first[$name] ))
  awk -v n="$name" -v s="${first[$name]}" -v t="$steady" -v sec="$seconds" 'BEGIN {
    printf "%-16s %4d lines in the first 10 s  %6d in the next %d s  %9.0f a day\n", n, s, t, sec, s + t / sec * 86400 }'
done
for name in "${names[@]}"; do
  pid=$(cat "$work/$name.pid")
  kill -TERM "$pid"
  wait "$pid" || true
done
if [ -n "${KEEP_LOGS:-}" ]; then cp "$work"/*.log "$KEEP_LOGS"/; fi
