#!/bin/sh
# SPDX-License-Identifier: MIT
#
# /init of the virtual board that scripts/vm-test.sh boots. It runs the
# daemon's device build against the iavtest driver in the scenarios of the
# board named by "vmtest=" on the kernel command line (camera, fixed, bare,
# cells or y2038: the boards differ in their device tree only), keeps
# what each left behind (the daemon's output and exit status, the driver's
# request log, control state and overlay buffer, the clock) and prints it all
# as one tar archive (gzip, base64) between two marker lines on the console.
# It judges nothing: the host compares the results with the simulator build.
#
# From the host, in the initramfs:
#   /usr/sbin/stampel and its libraries, /etc/init.d/Qirel_Res, /etc/inittab
#   /lib/modules/iavtest.ko
#   /board/driver.params   module parameters for the camera's streams
#   /board/sys/...         the sensor files of the simulator's root
#   /board/late.ms         how long the late-driver scenario keeps the driver away
#   /board/busy.calls      how many queries and mappings the late driver refuses
#   /board/big.params      the streams of the large and small resolutions
#   /usr/bin/iavprobe      checks of the driver's own answers
#   /usr/bin/vmtool        the 64-bit clock; runs as another user
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
/bin/busybox --install -s

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t debugfs debugfs /sys/kernel/debug
mount -t tmpfs tmp /tmp
# As on a camera: /run is emptied at every boot.
mkdir -p /run
mount -t tmpfs run /run

up() { cut -d' ' -f1 /proc/uptime; }
echo "@@boot $(up)"

# Only a camera's kernel has the sensor power GPIOs and the ADC input: a tmpfs
# over their folders holds the simulator root's files instead. The ADC's
# folder itself is real, made by the device tree's apb and adc nodes.
adc=/sys/devices/platform/e8000000.apb/e801d000.adc
mount -t tmpfs gpio /sys/class/gpio
mount -t tmpfs adc "$adc"
(cd /board && find sys -type f) | while read -r f; do
  mkdir -p "/$(dirname "$f")"
  cp "/board/$f" "/$f"
done

D=/sys/kernel/debug/iavtest
OUT=/tmp/out
mkdir -p "$OUT/device-tree"
# The boot loader's properties as the kernel publishes them.
for f in /proc/device-tree/kx_* /proc/device-tree/fastosd_*; do
  [ -f "$f" ] && cp "$f" "$OUT/device-tree/"
done
name=
dir=
pid=
t0=

# Each scenario stands for a fresh boot of the camera (the daemon's record
# that it took the clock over is gone), unless it is named as a restart.
begin() {
  name=$1
  dir=$OUT/$name
  mkdir -p "$dir"
  # A new tmpfs rather than rm: busybox's rm cannot stat a file written
  # after 2038 (the y2038 board), as its time_t has 32 bits.
  if [ "${2:-}" != restart ]; then
    umount /run && mount -t tmpfs run /run || echo "could not empty /run" >>"$dir/notes"
    # A fresh boot's clock, where the board's clock starts: the daemon
    # never sets a clock back, so one an earlier scenario set stays out.
    date -s @946684800 >/dev/null
  fi
  t0=$(up)
  klog_from=$(dmesg | wc -l)
}

# Loads the driver with the camera's streams and any further parameters
# (a later stream_width or stream_height wins).
load() {
  # shellcheck disable=SC2046 # one parameter a word
  insmod /lib/modules/iavtest.ko $(cat /board/driver.params) "$@" || echo "insmod failed" >>"$dir/notes"
}

# The clock as the daemon left it, and the kernel's lines since the scenario began.
clock() { vmtool clock; }

# Keeps what the driver saw, unloads it and notes the scenario's time.
finish() {
  cat "$D/requests.log" >"$dir/requests.log"
  cat "$D/overlay.buf" >"$dir/overlay.buf"
  cat "$D/control" >"$dir/control"
  dmesg | tail -n +$((klog_from + 1)) >"$dir/kernel.log"
  rmmod iavtest || echo "rmmod failed" >>"$dir/notes"
  t1=$(up)
  echo "$t0 $t1" >"$dir/time"
  echo "@@scenario $name $t0 $t1"
}

start_daemon() {
  stampel "$@" >"$dir/stdout" 2>"$dir/stderr" &
  pid=$!
}

# Waits until the driver has taken N overlay records, at most 30 s by the
# clock (the runs need one or two; a busy emulated board makes a count of
# polls a poor timer), or until the daemon has ended.
wait_inserts() {
  limit=$(($(cut -d. -f1 /proc/uptime) + 30))
  while [ "$(grep -c '"request":"set_overlay_insert"' "$D/requests.log" 2>/dev/null)" -lt "$1" ]; do
    if [ "$(cut -d. -f1 /proc/uptime)" -ge "$limit" ]; then
      echo "fewer than $1 overlay records after 30 s" >>"$dir/notes"
      return 1
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the daemon ended after fewer than $1 overlay records" >>"$dir/notes"
      return 1
    fi
    sleep 0.05
  done
}

stop_daemon() {
  kill -TERM "$pid"
  wait "$pid"
  echo $? >"$dir/status"
}

# Three passes over both streams, then SIGTERM. Options after "--" go to the
# driver.
auto_run() {
  args=
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    args="$args $1"
    shift
  done
  [ $# -gt 0 ] && shift
  load "$@"
  # shellcheck disable=SC2086 # one option a word
  start_daemon -r -s 0,1 $args
  wait_inserts 6
  stop_daemon
  finish
}

# Start-up without -r from a clock far from the boot loader's time; the clock
# command runs for real. Before the daemon, the environment given.
startup_run() {
  date -s @946684800 >/dev/null
  clock >"$dir/clock_before"
  load
  env "$@" stampel -s 0,1 >"$dir/stdout" 2>"$dir/stderr"
  echo $? >"$dir/status"
  clock >"$dir/clock_after"
  finish
}

camera_board() {
  begin startup
  startup_run

  # The same with a time zone in the daemon's environment: the clock must
  # still end at the boot loader's time, which is UTC.
  begin tz
  startup_run TZ=CST-8

  # Started again within the same boot, after someone else set the clock:
  # the daemon leaves the clock alone.
  begin restart restart
  date -s @946684800 >/dev/null
  clock >"$dir/clock_before"
  load
  stampel -s 0,1 >"$dir/stdout" 2>"$dir/stderr"
  echo $? >"$dir/status"
  clock >"$dir/clock_after"
  finish

  begin auto-camera
  auto_run
}

fixed_board() {
  begin auto
  auto_run

  begin auto-freetype
  auto_run -f 0

  # The other two resolutions, under the same strict driver.
  begin auto-big
  # shellcheck disable=SC2046 # one parameter a word
  auto_run -- $(cat /board/big.params)
  begin auto-freetype-big
  # shellcheck disable=SC2046
  auto_run -f 0 -- $(cat /board/big.params)

  # The daemon starts before the driver is there, and the driver, once
  # loaded, is not ready: its first buffer queries and mappings fail
  # with EBUSY. "window" holds the uptimes from the daemon's start to the
  # driver's load.
  begin late
  w0=$(up)
  start_daemon -r -s 0,1
  sleep "$(awk '{ print $1 / 1000 }' /board/late.ms)"
  busy=$(cat /board/busy.calls)
  load "busy=query_buf:$busy,mmap:$busy"
  echo "$w0 $(up)" >"$dir/window"
  wait_inserts 6
  stop_daemon
  finish

  # /dev/iav readable by root alone, and the daemon run as user 1000, as a
  # camera's init script might get it wrong; 1.5 s later the node is opened
  # up. "window" holds the uptimes of the daemon's start, the chmod and the
  # first open the driver saw (looked for every 20 ms).
  begin perm
  load
  # The sensor files as an init script would leave them for the daemon's user.
  chmod -R a+rw /sys/class/gpio "$adc"
  chmod 600 /dev/iav
  mkdir -p /run/stampel
  chown 1000:1000 /run/stampel
  # The clock set by root at the boot loader's time, as a time service
  # would: the daemon's user cannot set it, and a clock left in 2000 would
  # not be trusted.
  date -s "@$(tr -d '\0' </proc/device-tree/fastosd_last_secs)" >/dev/null
  w0=$(up)
  vmtool as 1000 stampel -r -s 0,1 >"$dir/stdout" 2>"$dir/stderr" &
  pid=$!
  sleep 1.5
  chmod 666 /dev/iav
  w1=$(up)
  n=0
  until grep -q '"request":"open"' "$D/requests.log" || [ $n -ge 250 ]; do
    sleep 0.02
    n=$((n + 1))
  done
  echo "$w0 $w1 $(up)" >"$dir/window"
  ps -o pid,user,args 2>/dev/null | grep '[s]tampel' >"$dir/ps" || true
  wait_inserts 6
  stop_daemon
  finish

  # The fourth overlay record fails: the daemon stops by itself. SIGKILL
  # after 30 s only keeps a hung daemon from stopping the run.
  begin fail
  load fail=set_overlay_insert:3
  timeout -s KILL 30 stampel -r -s 0,1 >"$dir/stdout" 2>"$dir/stderr"
  echo $? >"$dir/status"
  finish

  # The driver's own answers, rules and log, through its control file;
  # first what "iavprobe info" says of it, as of a camera's driver.
  begin driver
  load
  iavprobe info >"$dir/info" 2>&1
  echo $? >"$dir/info_status"
  iavprobe >"$dir/stdout" 2>"$dir/stderr"
  echo $? >"$dir/status"
  finish
}

# Start-up and auto mode with this board's device tree.
startup_and_auto() {
  begin startup
  startup_run
  # From a known clock: without a boot loader's time it stays where it is.
  begin auto
  date -s @946684800 >/dev/null
  auto_run
}

# shellcheck disable=SC2154 # vmtest comes from the kernel command line
case "$vmtest" in
  camera) camera_board ;;
  fixed) fixed_board ;;
  bare | cells | y2038) startup_and_auto ;;
  *) echo "unknown board '$vmtest'" >"$OUT/notes" ;;
esac

dmesg >"$OUT/dmesg"
# busybox's tar has a 32-bit time_t: files written after 2038 (the y2038
# board) are stamped anew at a time it can hold.
date -s @946684800 >/dev/null
touch "$OUT" "$OUT"/* "$OUT"/*/*
echo "@@archive"
tar -C /tmp -cf - out | gzip | base64
echo "@@end $(up)"
poweroff -f
