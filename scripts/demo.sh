#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Runs the daemon's main job against the simulated camera, in both
# composition modes, and writes what each stream shows as PNG pictures.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
out=${DEMO_OUT:-demo-out}
seconds=${DEMO_SECONDS:-3}
rm -rf "$out"
mkdir -p "$out"

# The line each mode prints on every pass by design, as an extended regular
# expression: every pass says which stream and second it shows.
pass_line='^\[update_datetime_moonphase_info:[0-9]+\] g_update_stream_id:[0-9]+ t:[0-9]+$'

# One line per mode: which lines repeat by design, how often they came and
# why; then any other line that came more than once, which is not expected.
summarise_repeats() {
  local name=$1 log=$2 patterns=("$pass_line") line
  line="   repeated by design: $(grep -cE -- "$pass_line" "$log" || true) x '[update_datetime_moonphase_info:L] g_update_stream_id:S t:T' (each pass: the stream and second it shows); nothing else"
  echo "$line"
  local others
  others=$(grep -vE -- "$(printf '%s|' "${patterns[@]}" | sed 's/|$//')" "$log" | sort | uniq -d | head -n 5)
  if [ -n "$others" ]; then
    echo "   other lines that repeated (not expected):"
    while IFS= read -r l; do echo "   ! $l"; done <<<"$others"
  fi
}

run_mode() {
  local name=$1; shift
  local root="$out/$name-root"
  "$bin/stampel-mkroot" "$root" >/dev/null
  if declare -F "prepare_$name" >/dev/null; then "prepare_$name" "$root"; fi
  echo "== $name: stampel $* (SIGTERM after ${seconds}s)"
  STAMPEL_SIM_ROOT="$root" "$bin/stampel" "$@" >"$out/$name.log" 2>&1 &
  local pid=$!
  if declare -F "while_$name" >/dev/null; then "while_$name" "$root" & fi
  local peak=0
  for _ in $(seq $((seconds * 10))); do
    sleep 0.1
    kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ -n "$kb" ] && [ "$kb" -gt "$peak" ] && peak=$kb
  done
  # Pictures of what the streams show now, while the overlay is up; the
  # shutdown that follows hides it again.
  for stream in 0 1; do
    "$bin/stampel-snapshot" "$root" "$stream" "$out/$name-stream$stream.png"
  done
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  echo "   exit status $status, peak resident memory ${peak} KiB, log in $out/$name.log"
  summarise_repeats "$name" "$out/$name.log"
  tail -n 4 "$out/$name.log" | sed 's/^/   | /'
  [ "$status" -eq 0 ]
}

# A camera set up for Europe through stampel.conf: the boot loader left a
# summer evening (2026-07-14 18:29:59 UTC), but the camera's clock (the
# PC's) reads later and is left alone; the date is day first, the clock
# 24 h in Central European (Summer) Time, Celsius only,
# the camera has a name of its own and the FreeType text an outline (which
# widens every character by twice its width: the text is a little smaller).
prepare_configured() {
  local root=$1
  printf '1784053799\0' >"$root/proc/device-tree/fastosd_last_secs"
  cat >"$root/etc/stampel.conf" <<'CONF'
# The demo's European camera.
date_order = DD.MM.YYYY
clock = 24h
time_zone = CET-1CEST,M3.5.0,M10.5.0/3
temperature_unit = C
camera_name = Tor Süd
text_color = #FFFFFF
outline_width = 1
outline_color = #000000
pixel_size_1920x1080 = 28
pixel_size_1280x720 = 18
CONF
}

# Values pushed by another program while the daemon runs: a temperature from
# the camera's own sensor and a site name, each with stampel-set half a second
# after the start; the pictures show them.
pushed_values() {
  local root=$1
  sleep 0.5
  STAMPEL_SIM_ROOT="$root" "$bin/stampel-set" temperature_c 37
  STAMPEL_SIM_ROOT="$root" "$bin/stampel-set" camera_name "North gate"
}

run_mode default -r -s 0,1
run_mode freetype -r -f 0 -s 0,1
# The name holds a character outside ASCII, written in UTF-8: drawn as it
# is without any locale set.
run_mode configured -r -f 0 -s 0,1
while_pushed() { pushed_values "$@"; }
run_mode pushed -r -f 0 -s 0,1
echo "Pictures:"
ls -1 "$out"/*.png
