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

# The lines each mode prints on every pass by design, as extended regular
# expressions, and why: every pass says which stream and second it shows;
# in the FreeType mode the two background boxes of the default layout have
# no picture, and each says so in three lines, once per stream and pass.
pass_line='^\[update_datetime_moonphase_info:[0-9]+\] g_update_stream_id:[0-9]+ t:[0-9]+$'
box_lines=("^Cann't open the file \$" '^----->insert_bmp_ovlerylay_cpio:691 Read  error$'
  '^Insert bmp overlay failed, bmp_path: pos\(0, 0\)$')

# One line per mode: which lines repeat by design, how often they came and
# why; then any other line that came more than once, which is not expected.
summarise_repeats() {
  local name=$1 log=$2 patterns=("$pass_line") line
  line="   repeated by design: $(grep -cE -- "$pass_line" "$log" || true) x '[update_datetime_moonphase_info:L] g_update_stream_id:S t:T' (each pass: the stream and second it shows)"
  if [ "$name" = freetype ]; then
    patterns+=("${box_lines[@]}")
    line+="; $(grep -cE -- "${box_lines[0]}" "$log" || true) x each of 'Cann't open the file ', '----->insert_bmp_ovlerylay_cpio:691 Read  error', 'Insert bmp overlay failed, bmp_path: pos(0, 0)' (the two background boxes have no picture in this mode: once per box, stream and pass)"
  else
    line+="; nothing else"
  fi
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
  echo "== $name: stampel $* (SIGTERM after ${seconds}s)"
  STAMPEL_SIM_ROOT="$root" "$bin/stampel" "$@" >"$out/$name.log" 2>&1 &
  local pid=$!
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

run_mode default -r -s 0,1
run_mode freetype -r -f 0 -s 0,1
echo "Pictures:"
ls -1 "$out"/*.png
