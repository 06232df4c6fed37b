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
  tail -n 4 "$out/$name.log" | sed 's/^/   | /'
  [ "$status" -eq 0 ]
}

run_mode default -r -s 0,1
run_mode freetype -r -f 0 -s 0,1
echo "Pictures:"
ls -1 "$out"/*.png
