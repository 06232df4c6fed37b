#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Differential check of two simulator builds of the daemon: proves that a
# change meant to leave behaviour alone (a refactor, a clean-up, a new
# compiler) kept every message, driver request, overlay record and overlay
# buffer byte of every scenario below.
#
#   bash scripts/compare-builds.sh BASE_BIN NEW_BIN [OUT_DIR]
#
# BASE_BIN and NEW_BIN are folders that each hold a simulator build's
# `stampel` and `stampel-mkroot` (e.g. a frozen copy of main's build/bin and
# your own build/bin). OUT_DIR (default build-compare) keeps each run's
# output; a scenario that differed keeps its buffers and normalised files
# there for a closer look. COMPARE_ONLY=REGEX runs only the scenarios whose
# name matches.
#
# Every scenario runs the same daemon command on a fresh copy of the same
# simulator root (docs/simulator.md) for each build, at the same path, with
# the same sim/clock, and stops it with SIGTERM after a fixed time unless it
# ended by itself. The roots are made by BASE_BIN's stampel-mkroot for both,
# so that a changed tool does not count as a changed daemon. Then it
# compares:
#   - the exit status, and whether the daemon ended by itself;
#   - standard output and standard error, with the mapping's address, the
#     seconds of the pass lines and the length of start-up waits replaced,
#     and repeats collapsed (a line, or a group of lines that a pass says,
#     that comes again right after itself);
#   - the driver requests without seq, t_ms and fd (opens that found no
#     driver file left out, as their count follows the timing): in order when
#     both daemons ended by themselves, else as the set of distinct requests,
#     since how many passes ran depends on the timing;
#   - the set-up and first pass in order, each stream's distinct overlay
#     records, the shutdown records;
#   - the clock commands the simulator logged;
#   - the overlay buffer byte for byte, the time area's bytes zeroed.
# The time area (area 11 in the same-as-fast-OSD mode, 4 in the FreeType mode) holds
# the second a pass ran, and its size and place follow that second's digits:
# in the records it keeps only its enable, in the buffer its bytes are zeroed.
# The normalisation is scripts/vm-test.sh's, applied to two simulator runs.
#
# Prints one line per check (pass or FAIL, with a short diff), a summary and
# the run time; exits 1 when anything differed, 2 on wrong usage.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage() {
  echo "usage: bash scripts/compare-builds.sh BASE_BIN NEW_BIN [OUT_DIR]" >&2
  exit 2
}
if [ $# -lt 2 ] || [ $# -gt 3 ]; then usage; fi
for bin in "$1" "$2"; do
  [ -x "$bin/stampel" ] || { echo "compare-builds: no executable $bin/stampel" >&2; usage; }
done
[ -x "$1/stampel-mkroot" ] || { echo "compare-builds: no executable $1/stampel-mkroot" >&2; usage; }
declare -A bins=([base]=$(cd "$1" && pwd) [new]=$(cd "$2" && pwd))
out=${3:-build-compare}
command -v jq >/dev/null || bash "$here/install-deps.sh" jq
mkdir -p "$out"
out=$(cd "$out" && pwd)
only=${COMPARE_ONLY:-}
total_start=$EPOCHREALTIME

# ---------------------------------------------------------------- scenarios
# One line a scenario, fields separated by "|":
#   name | seconds before SIGTERM | daemon arguments | preparation of the root | events while it runs
# The arguments, the preparation (commands run with $root the scenario's
# root and $dir its folder) and the events ("SECONDS COMMAND; ...", with
# $root the running daemon's root) are read by bash. The same-as-fast-OSD mode's tick
# becomes 500 ms, the FreeType mode's 1 s: the times let each run make two
# or three passes after the first.
# shellcheck disable=SC2034 # used by the table's lines
long_name='NORTH GATE LOADING BAY CAMERA 0123456789' # 40 characters
scenarios=$(
  cat <<'TABLE'
default                 |1.2|-r -s 0,1          |streams 0 1920 1080 1 1280 720|
freetype                |2.3|-r -f 0 -s 0,1     |streams 0 1920 1080 1 1280 720|
default-848-2496        |1.2|-r -s 0,1          |streams 0 848 480 1 2496 1872|
freetype-848-2496       |2.3|-r -f 0 -s 0,1     |streams 0 848 480 1 2496 1872|
default-unsupported     |1.2|-r -s 0,1          |streams 0 640 360 1 1920 1080|
freetype-unsupported    |2.3|-r -f 0 -s 0,1     |streams 0 640 360 1 1920 1080|
default-six-streams     |1.2|-r -s 0,1,2,3,4,5  |streams 0 1920 1080 1 1280 720 2 848 480 3 2496 1872 4 1280 720 5 848 480|
default-stream-1        |1.2|-r -s 1            |streams 0 1920 1080 1 1280 720|
freetype-stream-1       |2.3|-r -f 0 -s 1       |streams 0 1920 1080 1 1280 720|
default-european        |1.2|-r -s 0,1          |prepare_configured "$root"|
freetype-european       |2.3|-r -f 0 -s 0,1     |prepare_configured "$root"|
default-12h             |1.2|-r -s 0,1          |conf 'clock = 12h'|
freetype-12h            |2.3|-r -f 0 -s 0,1     |conf 'clock = 12h'|
default-fahrenheit      |1.2|-r -s 0,1          |conf 'temperature_unit = F'|
freetype-fahrenheit     |2.3|-r -f 0 -s 0,1     |conf 'temperature_unit = F'|
default-celsius         |1.2|-r -s 0,1          |conf 'temperature_unit = C'|
freetype-celsius        |2.3|-r -f 0 -s 0,1     |conf 'temperature_unit = C'|
default-no-logo-moon    |1.2|-r -s 0,1          |conf 'show_logo = off' 'show_moon = off'|
freetype-no-logo-moon   |2.3|-r -f 0 -s 0,1     |conf 'show_logo = off' 'show_moon = off'|
default-long-name       |1.2|-r -s 0,1          |conf "camera_name = $long_name"|
freetype-long-name      |2.3|-r -f 0 -s 0,1     |conf "camera_name = $long_name"|
default-logo-missing    |1.2|-r -s 0,1          |rm "$root$res/osd_res_8bit_1920_1080/osdlogo-8bit.bmp"|
freetype-logo-missing   |2.3|-r -f 0 -s 0,1     |rm "$root$res/osd_res_8bit_1920_1080/osdlogo-8bit.bmp"|
default-broken-bmp      |1.2|-r -s 0,1          |truncate -s 100 "$root$res/osd_res_8bit_1280_720/osdlogo-8bit.bmp"|
freetype-broken-bmp     |2.3|-r -f 0 -s 0,1     |truncate -s 100 "$root$res/osd_res_8bit_1280_720/osdlogo-8bit.bmp"|
default-glyphs-missing  |1.2|-r -s 0,1          |rm "$root$res/ttf/2_f_m.bin"|
default-insert-fails    |2.0|-r -s 0,1          |iav 'fail set_overlay_insert 3'|
freetype-insert-fails   |3.0|-r -f 0 -s 0,1     |iav 'fail set_overlay_insert 3'|
default-texts-too-big   |1.2|-r -s 0,1          |iav 'buffer_size 81920'|
freetype-texts-too-big  |2.3|-r -f 0 -s 0,1     |iav 'buffer_size 81920'|
default-bitmaps-too-big |1.2|-r -s 0,1          |iav 'buffer_size 278528'|
default-buffer-16384    |1.2|-r -s 0,1          |iav 'buffer_size 16384'|
default-no-id-zone      |1.2|-r -s 0,1          |rm "$root/proc/device-tree/kx_camraidstr" "$root/proc/device-tree/kx_time_zone"|
freetype-no-id-zone     |2.3|-r -f 0 -s 0,1     |rm "$root/proc/device-tree/kx_camraidstr" "$root/proc/device-tree/kx_time_zone"|
default-boot-mode-1     |1.2|-r -s 0,1          |printf '1\0' >"$root/proc/device-tree/kx_boot_mode"; rm "$root/etc/inittab"|
default-stream-changes  |1.8|-r -s 0,1          |streams 0 1920 1080 1 1280 720|0.7 iav 'stream 0 2 640 360'; 1.2 iav 'stream 0 2 1920 1080'
default-late-driver     |1.2|-r -s 0,1          |hold_driver|0.2 driver_arrives
freetype-late-driver    |2.3|-r -f 0 -s 0,1     |hold_driver|0.2 driver_arrives
startup                 |1.2|-s 0,1             ||
no-arguments            |1.2|                   ||
bad-option              |1.2|-x                 ||
check-config-good       |1.2|--check-config "$dir/good.conf"|conf_file good.conf 'date_order = DD.MM.YYYY' 'clock = 12h' 'time_zone = CET-1CEST,M3.5.0,M10.5.0/3' 'show_moon = off' "camera_name = $long_name"|
check-config-bad        |1.2|--check-config "$dir/bad.conf"|conf_file bad.conf 'clock = 25h' 'colour = red' 'show_logo = maybe' 'outline_width = -1'|
TABLE
)

# ------------------------------------------------------------- preparation
# shellcheck disable=SC2034 # used by the table's lines
res=/etc/init.d/Qirel_Res
# Streams as ID WIDTH HEIGHT triples, all encoding; a later line wins over
# the root's own.
streams() {
  while [ $# -ge 3 ]; do
    echo "stream $1 2 $2 $3" >>"$root/dev/iav"
    shift 3
  done
}
# Lines added to the driver description. While the daemon runs the file is
# replaced whole, so that it never reads half a line.
iav() {
  cp "$root/dev/iav" "$root/dev/.iav.new"
  printf '%s\n' "$@" >>"$root/dev/.iav.new"
  mv "$root/dev/.iav.new" "$root/dev/iav"
}
conf() { printf '%s\n' "$@" >>"$root/etc/stampel.conf"; }
conf_file() { # NAME LINE...: a configuration file of the user's, beside the root
  local name=$1
  shift
  printf '%s\n' "$@" >"$dir/$name"
}
# The driver file is kept beside the root and appears while the daemon runs
# (driver_arrives), as a driver module that loads late.
hold_driver() { mv "$root/dev/iav" "$dir/iav.held"; }
driver_arrives() {
  cp "$dir/iav.held" "$root/dev/.iav.new"
  mv "$root/dev/.iav.new" "$root/dev/iav"
}
# scripts/demo.sh's camera set up for Europe through stampel.conf: the boot
# loader left a summer evening (2026-07-14 18:29:59 UTC, 20:30 in Berlin),
# the date is day first, the clock 24 h in Central European Summer Time,
# Celsius only, the camera has a name of its own and the FreeType text an
# outline.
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

# ---------------------------------------------------------------- the runs
now_ms() { local t=${EPOCHREALTIME/./}; now=$((t / 1000)); }
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; echo "${s%"${s##*[![:space:]]}"}"; }
# The wall clock both builds start from: the boot loader's time + 1 s, what
# the daemon sets the clock to at start, so that its clock command and the
# file agree. Written just before the daemon starts, so that its seconds
# begin with the run.
clock_of() { # ROOT
  local secs
  secs=$(tr -d '\0' <"$1/proc/device-tree/fastosd_last_secs" 2>/dev/null || true)
  [[ $secs =~ ^[0-9]+$ ]] || secs=1797192000
  echo $((secs + 1))
}

# Runs the scenario's daemon with build BUILD on a fresh copy of the
# scenario's root at $dir/root and keeps what it left in $dir/BUILD.
run() { # BUILD
  local build=$1 keep=$dir/$1 pid status ended start deadline i
  rm -rf "$dir/root" "$keep"
  mkdir -p "$keep"
  cp -a "$dir/template" "$dir/root"
  # A fresh boot: no record that the clock was taken over.
  rm -rf "$dir/root/run"
  mkdir -p "$dir/root/sim"
  clock_of "$dir/root" >"$dir/root/sim/clock"
  root=$dir/root
  now_ms
  start=$now
  deadline=$((start + run_ms))
  (cd "$dir" && STAMPEL_SIM_ROOT=$root exec "${bins[$build]}/stampel" "${args[@]}") </dev/null >"$keep/stdout" 2>"$keep/stderr" &
  pid=$!
  i=0
  ended="ended by itself"
  while kill -0 "$pid" 2>/dev/null; do
    now_ms
    if [ "$i" -lt "${#event_ms[@]}" ] && [ "$now" -ge $((start + event_ms[i])) ]; then
      eval "${event_do[i]}"
      i=$((i + 1))
      continue
    fi
    if [ "$now" -ge "$deadline" ]; then
      ended="stopped by SIGTERM"
      kill -TERM "$pid" 2>/dev/null || true
      break
    fi
    sleep 0.01
  done
  # A daemon that does not end within 10 s of SIGTERM is killed: that is
  # a difference to report, not a reason to hang.
  for ((i = 0; i < 1000; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if kill -0 "$pid" 2>/dev/null; then
    ended="did not end within 10 s of SIGTERM, killed"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  status=0
  wait "$pid" || status=$?
  echo "$status ($ended)" >"$keep/status"
  for f in var/iav/requests.log var/iav/overlay.buf var/log/date.log; do
    [ ! -e "$root/$f" ] || cp "$root/$f" "$keep/"
  done
  rm -rf "$root"
}

# -------------------------------------------------------------- the checks
passes=0
failures=0
failed_scenarios=()
scenario_failed=0
pass() {
  echo "  pass  $*"
  passes=$((passes + 1))
}
flunk() {
  echo "  FAIL  $*"
  failures=$((failures + 1))
  scenario_failed=1
}
# The first few leaf values that differ between two JSON lines.
json_fields_differ() { # LINE_A LINE_B
  jq -nr --argjson a "$1" --argjson b "$2" '
    [($a | paths(scalars)), ($b | paths(scalars))] | unique
    | map(select(. as $p | ($a | getpath($p)) != ($b | getpath($p))))[:6][]
    | . as $p | "\($p | map(if type == "number" then "[\(.)]" else ".\(.)" end) | join("")): \($a | getpath($p)) -> \($b | getpath($p))"' \
    2>/dev/null || true
}
# Which record area of FILE's log holds byte OFFSET of the buffer.
area_at() { # REQUESTS_LOG OFFSET
  [ -e "$1" ] || return 0
  jq -r --argjson o "$2" 'select(.request == "set_overlay_insert" and .result == 0) | .id as $s
    | .areas | to_entries[] | .key as $k | .value | select(.enable != 0)
    | if $o >= .data_offset and $o < .data_offset + .pitch * .height then "stream \($s) area \($k) (pixels)"
      elif $o >= .clut_offset and $o < .clut_offset + 1024 then "stream \($s) area \($k) (colour table)"
      else empty end' "$1" | sort -u | head -n 3 | paste -sd ';' - | sed 's/;/; /g'
}
same() { # WHAT FILE_BASE FILE_NEW: the files are equal; else shows how they differ
  local first a b offset where
  if cmp -s "$2" "$3"; then
    pass "$1"
    return
  fi
  flunk "$1"
  if grep -Iq . "$2" "$3" 2>/dev/null || [ ! -s "$2" ] || [ ! -s "$3" ]; then
    diff -u --label base --label new "$2" "$3" | head -n 20 | cut -c1-240 | sed 's/^/        /' || true
    # A long JSON line differs somewhere past what the diff shows: name
    # the fields.
    first=$(diff "$2" "$3" | sed -n '1s/^\([0-9]*\).*/\1/p' || true)
    if [ "${first:-0}" -gt 0 ]; then
      a=$(sed -n "${first}p" "$2")
      b=$(sed -n "${first}p" "$3")
      if [ "${a:0:1}" = "{" ] && [ "${b:0:1}" = "{" ]; then
        echo "        first differing line $first, fields base -> new:"
        json_fields_differ "$a" "$b" | sed 's/^/          /'
      fi
    fi
  else
    offset=$(cmp "$2" "$3" 2>/dev/null | sed -n 's/.* byte \([0-9]*\),.*/\1/p' | head -n 1 || true)
    echo "        $(cmp -l "$2" "$3" 2>/dev/null | wc -l) bytes differ$(cmp "$2" "$3" 2>&1 | grep -q EOF && echo ', lengths differ')"
    if [ -n "$offset" ]; then
      offset=$((offset - 1))
      where=$(area_at "$dir/base/requests.log" "$offset")
      echo "        first at offset $offset${where:+, in $where of the base run}"
    fi
  fi
}

# Normalisation, as scripts/vm-test.sh does it, with time_area the
# scenario's time area and stream_count its number of streams.
requests() { # DIR
  [ -e "$1/requests.log" ] || return 0
  if [ -e "$1/requests.norm" ]; then
    cat "$1/requests.norm"
    return
  fi
  jq -c --argjson t "$time_area" 'select(.request != "open" or .errno != 2)
    | del(.seq, .t_ms, .fd)
    | if .request == "set_overlay_insert" then .areas[$t] |= {enable} else . end' "$1/requests.log"
}
distinct_requests() { requests "$1" | LC_ALL=C sort -u; }
# The set-up and the first pass: up to the first overlay record of each stream.
first_pass() {
  requests "$1" | awk -v n="$stream_count" '!done { print } /"request":"set_overlay_insert"/ { if (++c == n) done = 1 }'
}
# The last record of each stream (read to the end: tail -n 0 would close
# the pipe on jq).
shutdown_records() {
  requests "$1" | awk -v n="$stream_count" '{ l[NR] = $0 } END { for (i = NR - n + 1; i <= NR; i++) if (i > 0) print l[i] }'
}
# Each stream's overlay records in order, with repeats collapsed: how many
# passes ran depends on timing, what they submitted must not.
distinct_records() {
  requests "$1" | jq -sc 'map(select(.request == "set_overlay_insert")) | group_by(.id)
    | map(reduce .[] as $r ([]; if length > 0 and .[-1] == $r then . else . + [$r] end)) | .[][]'
}
# Messages without the mapping's address, the clock's seconds and the length
# of waits, repeats collapsed. A pass says a line for each stream it draws
# or cannot draw, so a repeat can be a group of lines ("Not support
# resolution ..." and the pass line, pass after pass): a group that comes
# again right after itself is collapsed as uniq collapses a line, since
# how many passes the start-up's short ticks make depends on the timing.
messages() { # FILE
  sed -E 's/start = 0x[0-9a-fx]+/start = ADDR/; s/ t:[0-9]+/ t:T/
          s/after waiting [0-9]+ ms; [0-9]+ attempts? failed/after waiting MS ms; N attempts failed/
          s/off_x:[0-9]+ w:[0-9]+ (s:[0-9]+ a:'"$time_area"',)/off_x:X w:W \1/' "$1" |
    uniq | collapse_repeated_groups
}
collapse_repeated_groups() {
  awk -v most=32 '
    function repeated(k,   j) {
      for (j = 0; j < k; j++) if (line[m - j] != line[m - k - j]) return 0
      return 1
    }
    {
      line[++m] = $0
      for (k = 1; k <= most && 2 * k <= m; k++)
        if (repeated(k)) { m -= k; k = 0 }
    }
    END { for (i = 1; i <= m; i++) print line[i] }'
}
# A copy of DIR's overlay buffer with the bytes of the time area (of every
# accepted overlay record in DIR's log) zeroed: they hold the time a pass ran.
without_time() { # DIR OUT
  if [ ! -e "$1/overlay.buf" ]; then
    echo "(no overlay buffer)" >"$2"
    return
  fi
  cp "$1/overlay.buf" "$2"
  [ -e "$1/requests.log" ] || return 0
  jq -r --argjson a "$time_area" 'select(.request == "set_overlay_insert" and .result == 0) | .areas[$a]
    | select(.enable != 0) | "\(.data_offset) \(.pitch * .height)"' "$1/requests.log" | sort -u |
    while read -r offset size; do
      [ "$size" -gt 0 ] || continue
      dd if=/dev/zero of="$2" bs="$size" count=1 seek="$offset" oflag=seek_bytes conv=notrunc status=none
    done
}
clock_commands() { [ ! -e "$1/date.log" ] || cat "$1/date.log"; }
# Each stream that received an overlay record.
record_streams() {
  requests "$1" | jq -r 'select(.request == "set_overlay_insert") | .id' | sort -u | wc -l
}

compare() { # WHAT FUNCTION
  "$2" "$dir/base" >"$dir/cmp/$2.base"
  "$2" "$dir/new" >"$dir/cmp/$2.new"
  same "$1" "$dir/cmp/$2.base" "$dir/cmp/$2.new"
}
compare_scenario() {
  local s
  mkdir -p "$dir/cmp"
  for s in base new; do
    requests "$dir/$s" >"$dir/$s/requests.norm.tmp"
    mv "$dir/$s/requests.norm.tmp" "$dir/$s/requests.norm"
  done
  same "exit status: $(cat "$dir/base/status")" "$dir/base/status" "$dir/new/status"
  for s in stdout stderr; do
    messages "$dir/base/$s" >"$dir/cmp/$s.base"
    messages "$dir/new/$s" >"$dir/cmp/$s.new"
    same "$s" "$dir/cmp/$s.base" "$dir/cmp/$s.new"
  done
  if grep -q 'ended by itself' "$dir/base/status" && grep -q 'ended by itself' "$dir/new/status"; then
    compare "every request in order" requests
  else
    compare "every distinct request" distinct_requests
  fi
  stream_count=$(record_streams "$dir/base")
  compare "set-up and first pass" first_pass
  compare "each stream's distinct overlay records" distinct_records
  compare "shutdown records" shutdown_records
  compare "clock commands" clock_commands
  without_time "$dir/base" "$dir/cmp/buffer.base"
  without_time "$dir/new" "$dir/cmp/buffer.new"
  same "overlay buffer byte for byte, time area aside" "$dir/cmp/buffer.base" "$dir/cmp/buffer.new"
}

# ---------------------------------------------------------------- main
echo "compare-builds: base ${bins[base]}, new ${bins[new]}, results in $out"
rm -rf "$out/mkroot"
"${bins[base]}/stampel-mkroot" "$out/mkroot" >/dev/null
ran=0
while IFS='|' read -r name secs arg_text prep event_text; do
  name=$(trim "$name")
  [ -n "$name" ] || continue
  if [ -n "$only" ] && ! [[ $name =~ $only ]]; then continue; fi
  ran=$((ran + 1))
  secs=$(trim "$secs")
  run_ms=$(awk -v s="$secs" 'BEGIN { printf "%d", s * 1000 }')
  dir=$out/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  args=()
  eval "args=($arg_text)"
  # The FreeType mode (-f 0) draws the time in area 4, the same-as-fast-OSD mode in 11.
  if [[ " ${args[*]} " =~ \ -f\ 0\  ]]; then time_area=4; else time_area=11; fi
  root=$dir/template
  cp -a "$out/mkroot" "$root"
  eval "$prep"
  event_ms=()
  event_do=()
  IFS=';' read -ra events <<<"$event_text"
  for event in "${events[@]}"; do
    event=$(trim "$event")
    [ -n "$event" ] || continue
    event_ms+=("$(awk -v s="${event%% *}" 'BEGIN { printf "%d", s * 1000 }')")
    event_do+=("${event#* }")
  done
  echo "$name: stampel $(trim "$arg_text")${prep:+ (root: $(trim "$prep"))}${event_text:+ (while running: $(trim "$event_text"))}, SIGTERM after $secs s"
  run base
  run new
  scenario_failed=0
  compare_scenario
  if [ "$scenario_failed" -eq 0 ]; then
    # Only what differed is kept whole, with its root.
    rm -rf "$dir"/{base,new}/overlay.buf "$dir"/cmp/buffer.* "$dir/template"
  else
    failed_scenarios+=("$name")
  fi
done <<<"$scenarios"
[ "$ran" -gt 0 ] || { echo "compare-builds: no scenario matches '$only'" >&2; exit 2; }

seconds=$(awk -v a="$total_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')
echo "compare-builds: $ran scenarios in $seconds s"
if [ "$failures" -gt 0 ]; then
  echo "compare-builds: differences in ${failed_scenarios[*]} (details in $out)"
fi
echo "compare-builds: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
