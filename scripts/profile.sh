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
#    day-first date, a camera name and, in the FreeType mode, outlined text),
#    whole passes where nothing shown changed (pass-still) and passes that
#    cross midnight (pass-midnight), and the whole pass with the 12-hour
#    clock and a time zone (+12h).
# 2. The daemon itself, black-box, against the simulated camera of
#    stampel-mkroot (two streams, 720p and 1080p), in each mode: it runs under
#    callgrind for SHORT_S and for LONG_S seconds (default 15 and 45); the
#    difference of the two totals over the difference of their stream-passes
#    is the cost of one steady stream-pass, with start-up and the glyph
#    caches' warm-up cancelled out. Each mode runs twice so: with the whole
#    simulator (its request log and strict checks on, as the tests run it),
#    and bare (`log off` and `strict off` in dev/iav), where what the
#    simulator still does in place of the camera (reading its driver file,
#    the clock file, resolving paths) is measured by callgrind and
#    subtracted: the daemon's own cost. Next to it, SDL_ttf rendering the
#    same five texts (when the bench was built with it).
# DAEMON_ONLY=1 runs the second part alone (a build without the benches).
# CHECK=1 ends with the targets (scripts/floor-targets.sh) and fails when
# one is missed.
# FOLDER_NOISE=1 writes a file into every folder the daemon watches (the
# root, etc, the resource tree's folders) once a second while it runs, as a
# log kept inside the camera's root would: the events name no file the
# daemon uses, and the difference to a run without them is their cost.
# VALUES=1 pushes a camera name, both temperatures and the battery's number
# with stampel-set before each daemon starts: every pass shows them in place
# of the camera's own, and the difference to a run without them is their
# cost.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
passes=${2:-200}
short=${3:-15}
long=${4:-45}
command -v valgrind >/dev/null || bash scripts/install-deps.sh valgrind
daemon_only=${DAEMON_ONLY:-0}
folder_noise=${FOLDER_NOISE:-0}
values=${VALUES:-0}
if [ "$daemon_only" = 1 ]; then
  cmake --build "$build" --target stampel stampel-mkroot stampel-set >/dev/null
else
  cmake --build "$build" --target stampel_pass_profile stampel stampel-mkroot stampel-set >/dev/null
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

total_of() { grep -E '^(summary|totals):' "$1" | head -1 | awk '{print $2}'; }

[ "$daemon_only" = 1 ] || printf '%-13s %-14s %16s\n' mode measured instructions/pass
for mode in fastosd freetype; do
  [ "$daemon_only" = 1 ] && break
  for config in "" configured twelve-hour; do
    for what in pass pass-still pass-midnight compose-time compose-all; do
      # The 12-hour clock with a zone: its whole pass is what it costs.
      [ "$config" = twelve-hour ] && [ "$what" != pass ] && continue
      valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect='*profiled_passes*' \
        "$build/bin/stampel_pass_profile" "$mode" "$what" "$passes" $config 2>"$out/log" || {
        cat "$out/log"; exit 1; }
      label=$mode
      [ "$config" = configured ] && label=$mode+conf
      [ "$config" = twelve-hour ] && label=$mode+12h
      printf '%-13s %-14s %16d\n' "$label" "$what" $(($(total_of "$out/cg") / passes))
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
    printf '%-13s %-14s %16d\n' anchor "$what" "$n"
  done
fi

# One run of the daemon under callgrind for $2 seconds with the simulator
# $3 (whole or bare); prints "instructions stream-passes simulator".
daemon_run() {
  local mode=$1 seconds=$2 sim=$3 root="$out/root-$1-$2-$3"
  "$build/bin/stampel-mkroot" "$root" >/dev/null
  [ "$sim" = bare ] && printf 'log off\nstrict off\n' >>"$root/dev/iav"
  if [ "$values" = 1 ]; then
    for pair in "camera_name Gate 3" "temperature_f 104" "temperature_c 40" "battery 2"; do
      # shellcheck disable=SC2086
      STAMPEL_SIM_ROOT="$root" "$build/bin/stampel-set" ${pair%% *} "${pair#* }"
    done
  fi
  local args=(-r -s 0,1)
  [ "$mode" = freetype ] && args=(-r -f 0 -s 0,1)
  local cg="$out/cg-$mode-$seconds-$sim"
  STAMPEL_SIM_ROOT="$root" valgrind --tool=callgrind --callgrind-out-file="$cg" \
    "$build/bin/stampel" "${args[@]}" >"$out/stdout-$mode-$seconds-$sim" 2>"$out/stderr-$mode-$seconds-$sim" &
  local pid=$!
  local noise=
  if [ "$folder_noise" = 1 ]; then
    (
      folders=("$root" "$root/etc" "$root/etc/init.d")
      while IFS= read -r folder; do folders+=("$folder"); done < <(find "$root/etc/init.d/Qirel_Res" -type d)
      for ((second = 0; second < seconds; second++)); do
        for folder in "${folders[@]}"; do echo "$second" >"$folder/noise.log"; done
        sleep 1
      done
    ) &
    noise=$!
  fi
  sleep "$seconds"
  kill -TERM "$pid"
  wait "$pid" || true
  if [ -n "$noise" ]; then wait "$noise" || true; fi
  # Every stream-pass submits its stream's overlay once through
  # submit_overlay_record (the hiding at the end does not, and is in both
  # runs anyway); counted by callgrind, so that a run without the request log
  # counts the same.
  awk -v count_fn=submit_overlay_record -f scripts/callgrind-split.awk "$cg"
}

printf '\n%-10s %-6s %10s %10s %18s %10s %12s %10s\n' mode sim "passes ${short}s" "passes ${long}s" \
  instructions/pass "/ SDL_ttf" "simulator" "own"
results="$out/results"
: >"$results"
for mode in fastosd freetype; do
  for sim in whole bare; do
    read -r i_short p_short s_short < <(daemon_run "$mode" "$short" "$sim")
    read -r i_long p_long s_long < <(daemon_run "$mode" "$long" "$sim")
    per_pass=$(((i_long - i_short) / (p_long - p_short)))
    sim_pass=$(((s_long - s_short) / (p_long - p_short)))
    own=-
    [ "$sim" = bare ] && own=$((per_pass - sim_pass))
    ratio=-
    [ "$anchor_all" -gt 0 ] && ratio=$(awk -v a="$per_pass" -v b="$anchor_all" 'BEGIN { printf "%.3f", a / b }')
    printf '%-10s %-6s %10d %10d %18d %10s %12d %10s\n' "$mode" "$sim" "$p_short" "$p_long" "$per_pass" "$ratio" \
      "$sim_pass" "$own"
    echo "$mode $sim $per_pass $sim_pass $own" >>"$results"
  done
done
if [ "$anchor_all" -gt 0 ]; then
  awk -v a="$anchor_all" '$2 == "bare" { printf "%-10s the daemon'"'"'s own cost: %d instructions a stream-pass, %.3f x SDL_ttf\n", $1, $5, $5 / a }' "$results"
fi
if [ "${CHECK:-0}" = 1 ]; then
  ANCHOR="$anchor_all" bash scripts/floor-targets.sh "$results"
fi
