#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# make vm-test: the daemon's device build on a real Linux kernel.
#
# Boots Debian's 32-bit ARM kernel (armmp) under qemu-system-arm -M virt with
# a busybox initramfs that holds the device build of the daemon and its
# libraries, the resource tree of stampel-mkroot, and iavtest, a driver
# module that answers the camera driver's requests on /dev/iav
# (tests/kernel/). The boot loader's properties come from the device tree,
# as on a camera, read through the kernel's own /proc/device-tree. The
# driver is strict: it refuses, with EINVAL and a line in the kernel log, any
# overlay record that a careful driver would not show (tests/kernel/iavtest.c
# lists the rules), and it places the buffer at a non-zero mmap offset. Five
# boards, which differ in their device tree only:
#
#   camera  every property of the boot loader: start-up without -r (the clock
#           command run for real), the same with TZ=CST-8 in the daemon's
#           environment, a restart within the same boot (the clock left
#           alone) and auto mode
#   fixed   the same without kx_time_zone (said once; the clock is shown
#           all the same). Auto mode in both composition modes at all four
#           resolutions, a driver that loads late and then answers its first
#           buffer queries and mappings with EBUSY, /dev/iav not open to the
#           daemon's user for a while, an overlay request that fails, and
#           the driver's own checks
#   bare    no boot loader property at all: start-up (the clock left alone)
#           and auto mode
#   cells   the numbers as big-endian cells (fastosd_last_secs in 8 bytes,
#           the others in 4), as a boot loader may write them: start-up and
#           auto mode, which must match the camera board's text properties
#   y2038   a boot loader time in 2041, past what a 32-bit time_t holds:
#           start-up and auto mode
#
# The overlay buffers are compared byte for byte except the time areas,
# whose bytes depend on when a pass ran (every daemon sets both clocks to
# the same boot loader's time at its start, so date and moon do not).
#
# Each scenario stands for a fresh boot (the daemon's record under /run that
# it took the clock over is removed first), but the restart.
#
# The guest (tests/kernel/vm-init.sh) prints its results on the console; this
# script takes them apart and compares each scenario with the simulator build
# run on the same resource tree and streams on this machine.
#
# Environment: VM_DIR (default build-vm: downloads, builds, results; reused
# when present), JOBS (default 2), SIM_BUILD (a configured simulator build
# folder whose daemon and tools are brought up to date and used, as make
# passes its own; default VM_DIR/host-sim).
set -euo pipefail
cd "$(dirname "$0")/.."

vm=${VM_DIR:-build-vm}
jobs=${JOBS:-2}
triple=arm-linux-gnueabihf
streams=2      # -s 0,1
late_ms=300    # how long the late-driver scenario keeps the driver away
busy_calls=20  # how many buffer queries and mappings the late driver refuses
big_streams=(848 480 2496 1872) # streams 0 and 1 of the big scenarios
boards=(camera fixed bare cells y2038)
total_start=$(date +%s.%N)

step() { echo "== vm-test: $* ($(elapsed "$total_start") s)"; }
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
die() {
  echo "vm-test: $*" >&2
  exit 1
}

# ---------------------------------------------------------------- packages
step "packages"
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  [ "$(id -u)" -eq 0 ] || die "the armhf architecture is not enabled. As root: dpkg --add-architecture armhf"
  dpkg --add-architecture armhf
  apt-get update -qq
fi
# qemu-system-arm without the graphical front ends it recommends.
if ! dpkg-query -W -f='${Status}' qemu-system-arm 2>/dev/null | grep -q 'install ok installed' &&
  [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends qemu-system-arm
fi
bash scripts/install-deps.sh cmake g++ pkg-config libfreetype-dev libpng-dev fonts-dejavu-core jq cpio \
  "g++-$triple" libfreetype-dev:armhf libpng-dev:armhf libstdc++6:armhf \
  qemu-system-arm device-tree-compiler linux-kbuild-6.1

# The kernel and busybox are unpacked, not installed: the armhf kernel
# headers would pull in gcc-12:armhf, which conflicts with the cross
# compiler, and busybox-static:armhf would replace the build machine's
# /bin/busybox.
debs=$vm/debs
mkdir -p "$debs"
# Downloads what is not in debs/ yet; fails when a package cannot be had.
fetch_debs() {
  local pkg base
  kver=$(apt-cache depends linux-image-armmp:armhf | sed -n 's/.*Depends: linux-image-\(.*\)-armmp:armhf$/\1/p' | head -n1)
  [ -n "$kver" ] || return 1
  for pkg in "linux-image-$kver-armmp:armhf" "linux-headers-$kver-armmp:armhf" "linux-headers-$kver-common" \
    busybox-static:armhf; do
    base=${pkg%%:*}
    compgen -G "$debs/${base}_*.deb" >/dev/null && continue
    # apt warns that it downloads as root into a folder its own user cannot
    # write: harmless here.
    (
      cd "$debs"
      apt-get download -q "$pkg" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true
    )
    compgen -G "$debs/${base}_*.deb" >/dev/null || return 1
  done
}
# Old package lists may name a kernel the archive no longer has: read them
# anew once.
if ! fetch_debs; then
  [ "$(id -u)" -eq 0 ] && apt-get update -qq
  fetch_debs || die "cannot download the armmp kernel ${kver:-(none named)}, its headers or busybox-static:armhf"
fi

kroot=$vm/kernel-$kver
if [ ! -f "$kroot/.unpacked" ]; then
  rm -rf "$kroot"
  mkdir -p "$kroot"
  for deb in "$debs/linux-image-$kver-armmp_"*.deb "$debs/linux-headers-$kver-armmp_"*.deb \
    "$debs/linux-headers-$kver-common_"*.deb "$debs/busybox-static_"*.deb; do
    dpkg-deb -x "$deb" "$kroot"
  done
  # The headers find their common half and kbuild's scripts through absolute
  # paths and links into /usr: point them at the unpacked tree and at the
  # build machine's linux-kbuild-6.1.
  sed -i "s|^include /usr/src/|include $PWD/$kroot/usr/src/|" "$kroot/usr/src/linux-headers-$kver-armmp/Makefile"
  mkdir -p "$kroot/usr/lib"
  ln -sfn /usr/lib/linux-kbuild-6.1 "$kroot/usr/lib/linux-kbuild-6.1"
  touch "$kroot/.unpacked"
fi
kernel=$kroot/boot/vmlinuz-$kver-armmp
headers=$kroot/usr/src/linux-headers-$kver-armmp
busybox=$kroot/bin/busybox

# ------------------------------------------------------------------ builds
step "simulator build for the host"
# An already configured build (make test's) needs only an incremental build
# of these three targets; a second full compile would double this step.
host=${SIM_BUILD:-}
if [ -z "$host" ] || [ ! -f "$host/CMakeCache.txt" ]; then
  host=$vm/host-sim
  cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF --no-warn-unused-cli >/dev/null
fi
cmake --build "$host" -j "$jobs" --target stampel stampel-mkroot stampel-snapshot
host=$(cd "$host" && pwd)
sim=$host/bin/stampel

step "device build for armhf"
# Built, as far as the daemon knows, on 2026-01-01: before the boards' boot
# loader times, so that a clock set to one of them is trusted (the simulator
# roots say the same in sim/build_time).
build_day=1767225600
SOURCE_DATE_EPOCH=$build_day cmake -S . -B "$vm/armhf-device" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$triple.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAMPEL_PLATFORM=device -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF --no-warn-unused-cli >/dev/null
cmake --build "$vm/armhf-device" -j "$jobs" --target stampel
daemon=$vm/armhf-device/bin/stampel

step "driver module and its checks for $kver-armmp"
rm -rf "$vm/module"
mkdir -p "$vm/module"
cp tests/kernel/iavtest.c tests/kernel/Kbuild "$vm/module/"
make -s -C "$headers" M="$PWD/$vm/module" ARCH=arm CROSS_COMPILE=$triple- modules
for tool in iavprobe vmtool; do
  "$triple-gcc" -std=gnu11 -O2 -Wall -Wextra -Werror -static -o "$vm/module/$tool" "tests/kernel/$tool.c"
done

# ------------------------------------------------------------ the camera
step "resource tree and device trees"
roots=$vm/roots
rm -rf "$roots"
mkdir -p "$roots"  # stampel-mkroot makes no missing parent folder
"$host/bin/stampel-mkroot" "$roots/camera" >/dev/null
cp -a "$roots/camera" "$roots/fixed"
rm "$roots/fixed/proc/device-tree/kx_time_zone"
cp -a "$roots/camera" "$roots/bare"
rm "$roots/bare/proc/device-tree/"*
# The camera's numbers as big-endian cells: 8 bytes for the time, 4 for the rest.
cp -a "$roots/camera" "$roots/cells"
cells() { # FILE BYTES: the number in FILE rewritten as BYTES big-endian bytes
  local v
  v=$(tr -d '\0' <"$1")
  # shellcheck disable=SC2059 # the format is the bytes
  printf "$(printf "%0$(($2 * 2))x" "$v" | sed 's/../\\x&/g')" >"$1"
}
cells "$roots/cells/proc/device-tree/fastosd_last_secs" 8
for p in kx_time_zone kx_camera_bat_index kx_camraid_on_osd kx_boot_mode; do
  cells "$roots/cells/proc/device-tree/$p" 4
done
y2038_secs=$(date -u -d 2041-03-05T06:07:08 +%s)
cp -a "$roots/camera" "$roots/y2038"
printf '%s\0' "$y2038_secs" >"$roots/y2038/proc/device-tree/fastosd_last_secs"

# The streams of the root's driver description, as module parameters.
driver_params=$(awk '
  $1 == "buffer_size" { size = $2 }
  $1 == "stream" && $2 < 8 { st[$2] = $3; w[$2] = $4; h[$2] = $5; if ($2 + 1 > n) n = $2 + 1 }
  END {
    for (i = 0; i < n; i++) {
      s = s (i ? "," : "") (st[i] + 0); ws = ws (i ? "," : "") (w[i] + 0); hs = hs (i ? "," : "") (h[i] + 0)
    }
    printf "buffer_size=%d stream_state=%s stream_width=%s stream_height=%s\n", size, s, ws, hs
  }' "$roots/camera/dev/iav")

# No network: the board needs none, and without one qemu loads no network
# boot ROM (efi-virtio.rom, from ipxe-qemu, which the packages above leave
# out with the other recommends).
machine=(-M virt -m 256 -nic none)
rm -f "$vm/virt.dtb"
qemu-system-arm "${machine[@]}" -display none -machine dumpdtb="$vm/virt.dtb" ||
  die "qemu-system-arm could not write the virt board's device tree (its message is above)"
[ -s "$vm/virt.dtb" ] || die "qemu-system-arm wrote no device tree to $vm/virt.dtb"
dtc -q -I dtb -O dts -o "$vm/virt.dts" "$vm/virt.dtb"
# Printable text with one NUL at its end and none before.
is_text() {
  [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' \n')" = 00 ] &&
    [ "$(tr -d '\0' <"$1" | wc -c)" -eq $(($(wc -c <"$1") - 1)) ] &&
    ! tr -d '\0' <"$1" | LC_ALL=C grep -q '[^[:print:]]'
}
# Each file under the root's proc/device-tree becomes a property with the
# same bytes: a string when it is text ending in one NUL, as the boot loader
# publishes it, else a byte list (the cells board). The apb and adc nodes
# give the ADC its folder under /sys/devices/platform.
for board in "${boards[@]}"; do
  {
    cat "$vm/virt.dts"
    printf '\n/ {\n'
    for f in "$roots/$board"/proc/device-tree/*; do
      [ -e "$f" ] || continue
      if is_text "$f"; then
        value=$(tr -d '\0' <"$f" | sed 's/[\\"]/\\&/g')
        printf '\t%s = "%s";\n' "$(basename "$f")" "$value"
      else
        printf '\t%s = [%s];\n' "$(basename "$f")" "$(od -An -v -tx1 "$f" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')"
      fi
    done
    cat <<'DTS'
	apb@e8000000 {
		compatible = "simple-bus";
		#address-cells = <1>;
		#size-cells = <1>;
		reg = <0x0 0xe8000000 0x0 0x100000>;
		ranges = <0xe8000000 0x0 0xe8000000 0x100000>;
		adc@e801d000 {
			compatible = "vm-test,adc";
			reg = <0xe801d000 0x1000>;
		};
	};
};
DTS
  } >"$vm/$board.dts"
  dtc -q -I dts -O dtb -o "$vm/$board.dtb" "$vm/$board.dts"
done

# --------------------------------------------------------------- initramfs
step "initramfs"
ir=$vm/initramfs
rm -rf "$ir"
mkdir -p "$ir"/{bin,sbin,usr/bin,usr/sbin,lib/modules,etc/init.d,proc,sys,dev,tmp,board}
cp "$busybox" "$ir/bin/busybox"
ln -s busybox "$ir/bin/sh"
cp tests/kernel/vm-init.sh "$ir/init"
chmod 755 "$ir/init"
"$triple-strip" -o "$ir/usr/sbin/stampel" "$daemon"
cp "$vm/module/iavtest.ko" "$ir/lib/modules/"
cp "$vm/module/iavprobe" "$vm/module/vmtool" "$ir/usr/bin/"
cp -a "$roots/camera/etc/init.d/Qirel_Res" "$ir/etc/init.d/"
cp "$roots/camera/etc/inittab" "$ir/etc/"
cp -a "$roots/camera/sys" "$ir/board/"
echo "$driver_params" >"$ir/board/driver.params"
echo "$late_ms" >"$ir/board/late.ms"
echo "$busy_calls" >"$ir/board/busy.calls"
echo "stream_width=${big_streams[0]},${big_streams[2]} stream_height=${big_streams[1]},${big_streams[3]}" \
  >"$ir/board/big.params"

# The loader and what the daemon needs, recursively, from the target's
# multiarch folders (nothing when the daemon is linked statically).
interp=$("$triple-readelf" -l "$daemon" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
if [ -n "$interp" ]; then
  mkdir -p "$ir$(dirname "$interp")"
  cp -L "$interp" "$ir$interp"
fi
mkdir -p "$ir/lib/$triple"
todo=("$daemon")
seen=" "
while [ ${#todo[@]} -gt 0 ]; do
  elf=${todo[0]}
  todo=("${todo[@]:1}")
  for lib in $("$triple-readelf" -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    case "$seen" in *" $lib "*) continue ;; esac
    seen+="$lib "
    path=
    for d in /usr/lib/$triple /lib/$triple; do
      if [ -e "$d/$lib" ]; then
        path=$d/$lib
        break
      fi
    done
    [ -n "$path" ] || die "$lib, needed by $elf, is not in /usr/lib/$triple or /lib/$triple"
    cp -L "$path" "$ir/lib/$triple/$lib"
    todo+=("$path")
  done
done
echo "libraries:${seen% }"
(cd "$ir" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -1 >"$vm/initramfs.cpio.gz"

# ------------------------------------------------------------------- boots
out=$vm/out
rm -rf "$out"
declare -A boot_wall boot_up
# The VM's clock starts in 2000, far from the boot loader's time, so that a
# clock command that did not run shows.
boot() {
  local board=$1 started log
  step "boot the $board board"
  mkdir -p "$out/$board"
  log=$out/$board/console.log
  started=$(date +%s.%N)
  set +e
  timeout 600 qemu-system-arm "${machine[@]}" -display none -serial stdio -monitor none -no-reboot -rtc base=2000-01-01T00:00:00 \
    -kernel "$kernel" -initrd "$vm/initramfs.cpio.gz" -dtb "$vm/$board.dtb" \
    -append "console=ttyAMA0 loglevel=1 panic=-1 vmtest=$board" </dev/null 2>&1 |
    tee "$log" | grep --line-buffered -E '^@@(boot|scenario)'
  status=${PIPESTATUS[0]}
  set -e
  boot_wall[$board]=$(elapsed "$started")
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$log" | sed 's/^/  | /' >&2
    die "qemu-system-arm ended with status $status on the $board board (its last lines are above; all of it in $log)"
  fi
  tr -d '\r' <"$log" | sed -n '/^@@archive$/,/^@@end/{/^@@/d;p}' | base64 -d | tar -xzf - -C "$out/$board" ||
    die "no results from the $board board; its console is in $log"
  boot_up[$board]=$(tr -d '\r' <"$log" | sed -n 's/^@@boot //p')
}
for board in "${boards[@]}"; do
  boot "$board"
done

# ----------------------------------------------- the simulator, same camera
step "the simulator build on the same resource trees"
simdir=$vm/sim
rm -rf "$simdir"

# Waits until LOG holds N overlay records (at most 30 s).
wait_inserts() {
  local limit=$((SECONDS + 30)) n
  while n=$(grep -c '"request":"set_overlay_insert"' "$1" 2>/dev/null) || true; [ "${n:-0}" -lt "$2" ]; do
    [ $SECONDS -lt $limit ] || return 1
    sleep 0.05
  done
}
sim_prepare() { # NAME ROOT
  dir=$simdir/$1
  mkdir -p "$dir"
  cp -a "$2" "$dir/root"
  # The board's clock at a fresh boot, and the armhf daemon's build day.
  mkdir -p "$dir/root/sim"
  echo 946684800 >"$dir/root/sim/clock"
  echo "$build_day" >"$dir/root/sim/build_time"
}
sim_keep() {
  cp "$dir/root/var/iav/requests.log" "$dir/requests.log"
  cp "$dir/root/var/iav/overlay.buf" "$dir/overlay.buf"
}
sim_stop() {
  local status=0
  kill -TERM "$1"
  wait "$1" || status=$?
  echo "$status" >"$dir/status"
}
sim_auto() { # NAME ROOT [OPTIONS]: as the guest's auto runs
  local name=$1 root=$2 pid
  shift 2
  sim_prepare "$name" "$root"
  [ -z "${sim_streams:-}" ] || printf '%s\n' "$sim_streams" >>"$dir/root/dev/iav"
  STAMPEL_SIM_ROOT=$dir/root "$sim" -r -s 0,1 "$@" >"$dir/stdout" 2>"$dir/stderr" &
  pid=$!
  wait_inserts "$dir/root/var/iav/requests.log" 6 || echo "fewer than 6 overlay records" >>"$dir/notes"
  sim_stop "$pid"
  sim_keep
}
sim_startup() { # NAME ROOT [ENVIRONMENT]: start-up without -r
  local name=$1 root=$2 status=0
  shift 2
  sim_prepare "$name" "$root"
  env "$@" STAMPEL_SIM_ROOT="$dir/root" "$sim" -s 0,1 >"$dir/stdout" 2>"$dir/stderr" || status=$?
  echo "$status" >"$dir/status"
  sim_keep
}

sim_startup startup "$roots/camera"
sim_startup tz "$roots/camera" TZ=CST-8

# The same root again: a restart within the same boot.
sim_prepare restart "$simdir/startup/root"
status=0
STAMPEL_SIM_ROOT=$dir/root "$sim" -s 0,1 >"$dir/stdout" 2>"$dir/stderr" || status=$?
echo "$status" >"$dir/status"
sim_keep

sim_auto auto-camera "$roots/camera"
sim_auto auto "$roots/fixed"
sim_auto auto-freetype "$roots/fixed" -f 0
sim_streams="stream 0 2 ${big_streams[0]} ${big_streams[1]}
stream 1 2 ${big_streams[2]} ${big_streams[3]}"
sim_auto auto-big "$roots/fixed"
sim_auto auto-freetype-big "$roots/fixed" -f 0
sim_streams=
for board in bare cells y2038; do
  sim_startup "$board-startup" "$roots/$board"
  sim_auto "$board-auto" "$roots/$board"
done

sim_prepare late "$roots/fixed"
mv "$dir/root/dev/iav" "$dir/iav.description"
STAMPEL_SIM_ROOT=$dir/root "$sim" -r -s 0,1 >"$dir/stdout" 2>"$dir/stderr" &
pid=$!
sleep "$(awk -v ms="$late_ms" 'BEGIN { print ms / 1000 }')"
mv "$dir/iav.description" "$dir/root/dev/iav"
wait_inserts "$dir/root/var/iav/requests.log" 6 || echo "fewer than 6 overlay records" >>"$dir/notes"
sim_stop "$pid"
sim_keep

sim_prepare fail "$roots/fixed"
echo "fail set_overlay_insert 3" >>"$dir/root/dev/iav"
status=0
STAMPEL_SIM_ROOT=$dir/root timeout -s KILL 30 "$sim" -r -s 0,1 >"$dir/stdout" 2>"$dir/stderr" || status=$?
echo "$status" >"$dir/status"
sim_keep

# ------------------------------------------------------------------ checks
passes=0
failures=0
pass() {
  echo "  ok    $*"
  passes=$((passes + 1))
}
flunk() {
  echo "  FAIL  $*"
  failures=$((failures + 1))
}
check() { # WHAT COMMAND...: passes when the command does
  local what=$1
  shift
  if "$@"; then pass "$what"; else flunk "$what"; fi
}
same() { # WHAT FILE_A FILE_B: the files are equal; else shows how they differ
  if cmp -s "$2" "$3"; then
    pass "$1"
  else
    flunk "$1"
    if grep -Iq . "$2" "$3" 2>/dev/null; then
      diff -u "$2" "$3" | head -n 40 | cut -c1-300 | sed 's/^/        /' || true
    else
      echo "        $(cmp -l "$2" "$3" 2>&1 | wc -l) bytes differ; first: $(cmp "$2" "$3" 2>&1 | head -n 1)"
    fi
  fi
}

# Requests without what depends on timing (seq, t_ms), the wording of a
# refusal (the simulator says it in the log, iavtest in the kernel's) or what a driver
# cannot know (the descriptor's number); opens that found no driver at all
# are only seen by the simulator. The buffer's mmap offset is the driver's
# own (the simulator's is 0; mapped_at_offset checks the board's). Buffer
# queries and mappings that a driver not yet ready refused with EBUSY are
# left out, and so is a query repeated after such a refusal. In an auto
# run the time area (number $time_area, when set) keeps only its enable: its
# size and place follow the digits of the second a pass ran, which the board
# and the simulator cannot share.
requests() {
  jq -c --argjson t "${time_area:--1}" 'select(.request != "open" or .errno != 2)
    | select((.request == "query_buf" or .request == "mmap") and .errno == 16 | not)
    | del(.seq, .t_ms, .fd, .refused) | if .request == "query_buf" or .request == "mmap" then del(.offset) else . end
    | if $t >= 0 and .request == "set_overlay_insert" then .areas[$t] |= {enable} else . end' \
    "$1/requests.log" | awk '!(/"request":"query_buf"/ && $0 == last) { print } { last = $0 }'
}
# The set-up and the first pass: up to the first overlay record of each stream.
first_pass() {
  requests "$1" | awk -v n="$streams" '!done { print } /"request":"set_overlay_insert"/ { if (++c == n) done = 1 }'
}
shutdown_records() { requests "$1" | tail -n "$streams"; }
# Each stream's overlay records in order, with repeats collapsed: how many
# passes ran depends on timing, what they submitted must not.
distinct_records() {
  requests "$1" | jq -sc 'map(select(.request == "set_overlay_insert")) | group_by(.id)
    | map(reduce .[] as $r ([]; if length > 0 and .[-1] == $r then . else . + [$r] end)) | .[][]'
}
# Messages without the mapping's address, the clock's seconds and a clock
# reading the daemon says (the board's ran on while it booted), repeats
# collapsed. On the board the clock command really runs, and busybox's date
# prints the time it set; the simulator only logs the command. That line is
# checked on its own and left out here. DROP (an extended regular
# expression) leaves out further lines that only one side can have.
date_line_of() { date -u -d "@$(($1 + 1))" '+%a %b %e %H:%M:%S %Z %Y'; }
secs=$(tr -d '\0' <"$roots/camera/proc/device-tree/fastosd_last_secs")
date_line=$(date_line_of "$secs")
messages() {
  awk -v d="${2:-$date_line}" '$0 != d' "$1" |
    { if [ -n "${drop:-}" ]; then grep -Ev -- "$drop" || true; else cat; fi; } |
    sed -E 's/start = 0x[0-9a-fx]+/start = ADDR/; s/ t:[0-9]+/ t:T/
            s/The clock reads [0-9]+-[0-9]+-[0-9]+ [0-9]+:[0-9]+:[0-9]+,/The clock reads CLOCK,/
            s/after waiting [0-9]+ ms; [0-9]+ attempts? failed/after waiting MS ms; N attempts failed/
            s/off_x:[0-9]+ w:[0-9]+ (s:[0-9]+ a:'"${time_area:--1}"',)/off_x:X w:W \1/' |
    uniq
}
# A copy of DIR's overlay buffer with the bytes of the time area (number
# AREA of every overlay record in DIR's log) zeroed: they hold the time a
# pass ran, which a board and the simulator cannot share.
without_time() { # DIR AREA OUT
  cp "$1/overlay.buf" "$3"
  jq -r --argjson a "$2" 'select(.request == "set_overlay_insert" and .result == 0) | .areas[$a]
    | select(.enable != 0) | "\(.data_offset) \(.pitch * .height)"' "$1/requests.log" | sort -u |
    while read -r offset size; do
      dd if=/dev/zero of="$3" bs=1 seek="$offset" count="$size" conv=notrunc status=none
    done
}
# Every request accepted (busy refusals of a driver not ready aside); else
# says what the strict driver refused and why.
all_accepted() {
  [ "$(requests "$1" | jq -s 'all(.result == 0)')" = true ] && return 0
  requests "$1" | jq -c 'select(.result != 0) | {request, errno, id}' | head -n 3 | sed 's/^/        refused: /'
  grep -h 'iavtest:.*refused' "$1/kernel.log" 2>/dev/null | head -n 5 | sed 's/^/        /'
  return 1
}
stopped_all() { # DIR: the last records hide the overlay of every stream
  [ "$(shutdown_records "$1" | jq -s --argjson n "$streams" \
    'length == $n and all(.request == "set_overlay_insert" and .enable % 2 == 0) and (map(.id) | sort) == [range($n)]')" = true ]
}
no_notes() { [ ! -s "$1/notes" ]; }
# The board mapped the buffer at the offset its query reported, which is not 0.
mapped_at_offset() {
  [ "$(jq -s '[.[] | select(.result == 0 and (.request == "query_buf" or .request == "mmap")) | .offset]
    | length >= 2 and (unique | length) == 1 and .[0] != 0' "$1/requests.log")" = true ]
}

cmpdir=$vm/compare
rm -rf "$cmpdir"
mkdir -p "$cmpdir"
compare() { # WHAT FUNCTION VM_DIR SIM_DIR
  local tag
  tag=$(echo "$3-$1" | tr -c 'a-z0-9\n' '-')
  "$2" "$3" >"$cmpdir/$tag.vm"
  "$2" "$4" >"$cmpdir/$tag.sim"
  same "$1" "$cmpdir/$tag.vm" "$cmpdir/$tag.sim"
}
compare_messages() { # VM_DIR SIM_DIR [DATE_LINE]
  local s tag
  tag=$(echo "$1" | tr -c 'a-zA-Z0-9\n' '-')
  for s in stdout stderr; do
    messages "$1/$s" "${3:-}" >"$cmpdir/$tag.$s.vm"
    messages "$2/$s" "${3:-}" >"$cmpdir/$tag.$s.sim"
    same "$s as the simulator's" "$cmpdir/$tag.$s.vm" "$cmpdir/$tag.$s.sim"
  done
}
same_status() { same "exit status $(cat "$1/status") as the simulator's" "$1/status" "$2/status"; }
# Overlay buffers byte for byte, time areas (AREA) aside.
same_buffer() { # WHAT VM_DIR SIM_DIR AREA
  local tag
  tag=$(echo "$2" | tr -c 'a-zA-Z0-9\n' '-')
  without_time "$2" "$4" "$cmpdir/$tag.buf.vm"
  without_time "$3" "$4" "$cmpdir/$tag.buf.sim"
  check "the time areas were found" bash -c "! cmp -s '$2/overlay.buf' '$cmpdir/$tag.buf.vm'"
  same "$1" "$cmpdir/$tag.buf.vm" "$cmpdir/$tag.buf.sim"
}
# An auto run against the simulator's: every record accepted by the strict
# driver, shutdown, requests, records, buffer and messages.
auto_checks() { # VM_DIR SIM_DIR TIME_AREA
  time_area=$3
  check "ran" no_notes "$1"
  check "the simulator ran" no_notes "$2"
  same_status "$1" "$2"
  check "every request accepted by the strict driver" all_accepted "$1"
  check "the last records hide both streams" stopped_all "$1"
  compare "set-up and first pass as the simulator's" first_pass "$1" "$2"
  compare "shutdown records as the simulator's" shutdown_records "$1" "$2"
  compare "each stream's distinct overlay records as the simulator's" distinct_records "$1" "$2"
  same_buffer "overlay buffer byte for byte as the simulator's, time areas aside" "$1" "$2" "$3"
  compare_messages "$1" "$2" "${4:-}"
  time_area=
}
clock_of() { cat "$1/clock_$2"; }
# The clock ends at the boot loader's time + 1 s (SECS), give or take the run.
clock_set_to() { # DIR SECS
  local before after
  before=$(clock_of "$1" before)
  after=$(clock_of "$1" after)
  echo "        clock before $before, after $after, boot loader's time $2"
  check "the clock was elsewhere before" test "$before" -lt $(($2 - 86400))
  check "the clock reads the boot loader's time + 1 s afterwards (UTC)" \
    test "$after" -ge $(($2 + 1)) -a "$after" -le $(($2 + 4))
  check "no failure to set the clock was said" bash -c "! grep -q '^Setting the clock failed' '$1/stdout'"
}
clock_left_alone() { # DIR
  local before after
  before=$(clock_of "$1" before)
  after=$(clock_of "$1" after)
  echo "        clock before $before, after $after"
  check "the clock was left alone" test "$after" -ge "$before" -a "$after" -le $((before + 60))
}

step "checks"
for board in "${boards[@]}"; do
  check "$board board: the guest noted no trouble" no_notes "$out/$board/out"
  check "$board board: no kernel BUG, WARNING or Oops" \
    bash -c "! grep -E 'BUG:|WARNING:|Oops|Unable to handle|circular locking' '$out/$board/out/dmesg'"
  if [ -n "$(ls -A "$roots/$board/proc/device-tree")" ]; then
    check "$board board: /proc/device-tree holds the root's boot loader properties byte for byte" \
      diff -r "$roots/$board/proc/device-tree" "$out/$board/out/device-tree"
  else
    check "$board board: /proc/device-tree holds no boot loader property" \
      test -z "$(ls -A "$out/$board/out/device-tree")"
  fi
done

C=$out/camera/out
F=$out/fixed/out
S=$simdir

echo "startup (no -r, camera board)"
check "ran" no_notes "$C/startup"
same_status "$C/startup" "$S/startup"
compare_messages "$C/startup" "$S/startup"
compare "requests as the simulator's" requests "$C/startup" "$S/startup"
check "the buffer mapped at the non-zero offset the query reported" mapped_at_offset "$C/startup"
clock_set_to "$C/startup" "$secs"
check "date printed the time it set: $date_line" grep -qxF "$date_line" "$C/startup/stdout"

echo "tz (no -r, camera board, TZ=CST-8 in the daemon's environment)"
check "ran" no_notes "$C/tz"
same_status "$C/tz" "$S/tz"
compare_messages "$C/tz" "$S/tz"
compare "requests as the simulator's" requests "$C/tz" "$S/tz"
clock_set_to "$C/tz" "$secs"
check "date printed the time it set, in UTC: $date_line" grep -qxF "$date_line" "$C/tz/stdout"

echo "auto-camera (-r -s 0,1 with every boot loader property, SIGTERM)"
check "ran" no_notes "$C/auto-camera"
same_status "$C/auto-camera" "$S/auto-camera"
check "every request accepted by the strict driver" all_accepted "$C/auto-camera"
check "the last records hide both streams" stopped_all "$C/auto-camera"
names() { first_pass "$1" | jq -r .request; shutdown_records "$1" | jq -r .request; }
compare "set-up, first pass and shutdown request names as the simulator's" names "$C/auto-camera" "$S/auto-camera"
compare_messages "$C/auto-camera" "$S/auto-camera"

echo "restart (no -r, camera board, the same boot as startup, the clock set elsewhere)"
check "ran" no_notes "$C/restart"
same_status "$C/restart" "$S/restart"
compare_messages "$C/restart" "$S/restart"
compare "requests as the simulator's" requests "$C/restart" "$S/restart"
clock_left_alone "$C/restart"
check "the daemon said so" grep -qx 'The clock was already taken over at this boot (/run/stampel/clock-taken): left alone' \
  "$C/restart/stdout"
check "the simulator ran no second clock command" test "$(wc -l <"$S/restart/root/var/log/date.log")" = 1

# Time areas: area 11 in the same-as-fast-OSD mode, 4 in the FreeType mode.
for name in auto auto-freetype auto-big auto-freetype-big; do
  case $name in
    *freetype*) area=4 options=' -f 0' ;;
    *) area=11 options= ;;
  esac
  case $name in
    *big) sizes="${big_streams[0]}x${big_streams[1]} and ${big_streams[2]}x${big_streams[3]}" ;;
    *) sizes="1280x720 and 1920x1080" ;;
  esac
  echo "$name (-r -s 0,1$options, fixed board, streams $sizes, SIGTERM)"
  auto_checks "$F/$name" "$S/$name" "$area"
done

echo "late (the daemon starts $late_ms ms before the driver loads; its first $busy_calls queries and mappings fail with EBUSY)"
check "ran" no_notes "$F/late"
# The error is said once; the line that follows the open counts the attempts.
said=$(grep -c '^/dev/iav: No such file or directory$' "$F/late/stderr" || true)
retries=$(sed -nE 's|^/dev/iav: opened after waiting [0-9]+ ms; ([0-9]+) attempts? failed$|\1|p' "$F/late/stdout" | head -n 1)
retries=${retries:-0}
window_ms=$(awk '{ printf "%d", ($2 - $1) * 1000 }' "$F/late/window")
echo "        $retries failed opens while the driver was away for $window_ms ms"
check "the daemon retried the open" test "$retries" -ge 2
check "at most one retry in 5 ms" test "$retries" -le $((window_ms / 5 + 2))
check "the missing driver was said once" test "$said" -eq 1
# Busy refusals in the driver's log, and the ms from the first refusal of a
# request to its first success.
busy_of() { # REQUEST: "refusals ms"
  jq -rs --arg r "$1" '[.[] | select(.request == $r)] as $c
    | ([$c[] | select(.errno == 16)] | length) as $n
    | ([$c[] | select(.result == 0)][0].t_ms) as $ok
    | "\($n) \(if $n > 0 and $ok != null then $ok - ([$c[] | select(.errno == 16)][0].t_ms) else -1 end)"' \
    "$F/late/requests.log"
}
for req in query_buf mmap; do
  read -r n ms <<<"$(busy_of "$req")"
  echo "        $req: $n refusals, answered $ms ms after the first"
  check "$req retried through all $busy_calls refusals until it answered" test "$n" -eq "$busy_calls" -a "$ms" -ge 0
  check "$req retried at most once in 5 ms" test "$ms" -ge $(((busy_calls - 1) * 5))
done
# What the daemon said about them: a few lines, not one a refusal.
busy_lines=$(cat "$F/late/stdout" "$F/late/stderr" |
  grep -Eic 'busy|IAV_IOC_QUERY_BUF|map_overlay failed' || true)
echo "        $busy_lines lines about the busy driver"
check "the busy driver was said in at most 4 lines" test "$busy_lines" -le 4
check "every request accepted by the strict driver, busy refusals aside" all_accepted "$F/late"
same_status "$F/late" "$S/late"
time_area=11
drop='[Bb]usy|IAV_IOC_QUERY_BUF|map_overlay failed|^(IAV_IOC_QUERY_BUF|mmap|overlay).*after waiting'
compare_messages "$F/late" "$S/late"
drop=
compare "set-up and first pass as the simulator's" first_pass "$F/late" "$S/late"
compare "each stream's distinct overlay records as the simulator's" distinct_records "$F/late" "$S/late"
same_buffer "overlay buffer byte for byte as the simulator's, time areas aside" "$F/late" "$S/late" 11

echo "perm (/dev/iav mode 600 for 1.5 s, the daemon run as user 1000)"
check "ran" no_notes "$F/perm"
check "the daemon ran as user 1000" grep -q '1000' "$F/perm/ps"
denied=$(cat "$F/perm/stdout" "$F/perm/stderr" | grep -c 'Permission denied' || true)
echo "        $denied lines say Permission denied"
check "the permission error was said once" test "$denied" -eq 1
check "it names /dev/iav" bash -c "cat '$F/perm/stdout' '$F/perm/stderr' | grep 'Permission denied' | grep -q /dev/iav"
read -r w0 w1 w2 <"$F/perm/window"
open_ms=$(awk -v a="$w1" -v b="$w2" 'BEGIN { printf "%d", (b - a) * 1000 }')
# The daemon's own count of the opens that failed.
attempts=$(sed -nE 's|^/dev/iav: opened after waiting [0-9]+ ms; ([0-9]+) attempts? failed$|\1|p' "$F/perm/stdout" | head -n 1)
echo "        the driver saw the first open $open_ms ms after the chmod; ${attempts:-no} failed opens said"
check "the open was retried within about a second" test "$open_ms" -le 2000
check "the open was retried about once a second, not more" test "${attempts:-999}" -ge 1 -a "${attempts:-999}" -le 4
check "every request accepted by the strict driver" all_accepted "$F/perm"
check "the last records hide both streams" stopped_all "$F/perm"
same_status "$F/perm" "$S/auto"
compare "set-up and first pass as the simulator's plain auto run" first_pass "$F/perm" "$S/auto"
compare "each stream's distinct overlay records as the simulator's" distinct_records "$F/perm" "$S/auto"
same_buffer "overlay buffer byte for byte as the simulator's, time areas aside" "$F/perm" "$S/auto" 11
# A user may not set the clock: what it says about that is not compared.
drop='Permission denied|Operation not permitted|^Setting the clock failed|^date: |[Cc]lock|^/dev/iav: opened after waiting'
compare_messages "$F/perm" "$S/auto"
drop=

time_area=
echo "fail (the fourth overlay record fails)"
check "ran" no_notes "$F/fail"
same_status "$F/fail" "$S/fail"
compare_messages "$F/fail" "$S/fail"
compare "every request as the simulator's" requests "$F/fail" "$S/fail"
check "the driver refused the fourth overlay record" \
  test "$(requests "$F/fail" | jq -s '[.[] | select(.request == "set_overlay_insert")][3].errno')" = 5

echo "driver (iavprobe: the driver's own answers and strict rules)"
sed 's/^/        /' "$F/driver/stdout"
check "every check of the driver passed" test "$(cat "$F/driver/status")" = 0
sed 's/^/        info: /' "$F/driver/info"
check "iavprobe info: the buffer's length and offset, mapped there, and the streams" bash -c "
  test \"\$(cat '$F/driver/info_status')\" = 0 &&
  grep -qx 'overlay buffer: length 2113536 (0x204000), mmap offset 1048576 (0x100000)' '$F/driver/info' &&
  grep -qx 'mapping at that offset: ok' '$F/driver/info' &&
  grep -qx 'stream 1: state 2 (encoding), 1920x1080' '$F/driver/info' &&
  grep -qx 'stream 2: state 0, 0x0' '$F/driver/info'"

B=$out/bare/out
echo "bare board: startup (no boot loader property: the clock left alone)"
check "ran" no_notes "$B/startup"
same_status "$B/startup" "$S/bare-startup"
compare_messages "$B/startup" "$S/bare-startup"
compare "requests as the simulator's" requests "$B/startup" "$S/bare-startup"
clock_left_alone "$B/startup"
check "one line says the clock was left alone" test "$(grep -ci 'left alone' "$B/startup/stdout")" -eq 1
check "no clock command ran in the simulator" test ! -s "$S/bare-startup/root/var/log/date.log"
echo "bare board: auto (-r -s 0,1, SIGTERM)"
auto_checks "$B/auto" "$S/bare-auto" 11

K=$out/cells/out
echo "cells board: startup (the numbers as big-endian cells)"
check "ran" no_notes "$K/startup"
same_status "$K/startup" "$S/cells-startup"
compare_messages "$K/startup" "$S/cells-startup"
compare "requests as the simulator's" requests "$K/startup" "$S/cells-startup"
clock_set_to "$K/startup" "$secs"
echo "cells board: auto (-r -s 0,1, SIGTERM)"
auto_checks "$K/auto" "$S/cells-auto" 11
compare "each stream's distinct overlay records as with the numbers as text" distinct_records "$K/auto" "$S/auto-camera"
same_buffer "overlay buffer as with the numbers as text, time areas aside" "$K/auto" "$S/auto-camera" 11
compare_messages "$K/auto" "$S/auto-camera"

Y=$out/y2038/out
y2038_line=$(date_line_of "$y2038_secs")
echo "y2038 board: startup (the boot loader's time $(date -u -d "@$y2038_secs" '+%F %T'))"
check "ran" no_notes "$Y/startup"
same_status "$Y/startup" "$S/y2038-startup"
# busybox's date cannot take the time on this board; what the daemon says
# about it only the board has.
drop='^Setting the clock failed|^date: |clock_settime'
compare_messages "$Y/startup" "$S/y2038-startup" "$y2038_line"
drop=
compare "requests as the simulator's" requests "$Y/startup" "$S/y2038-startup"
before=$(clock_of "$Y/startup" before)
after=$(clock_of "$Y/startup" after)
echo "        clock before $before, after $after, boot loader's time $y2038_secs"
check "the clock reads the boot loader's time + 1 s afterwards" \
  test "$after" -ge $((y2038_secs + 1)) -a "$after" -le $((y2038_secs + 4))
echo "y2038 board: auto (-r -s 0,1, SIGTERM)"
drop='^Setting the clock failed|^date: |clock_settime'
auto_checks "$Y/auto" "$S/y2038-auto" 11 "$y2038_line"
drop=

# What the board's streams showed before shutdown hid them, for a person to
# look at: the driver's buffer and log (without the shutdown records) in a
# copy of the root, drawn by stampel-snapshot.
for name in auto auto-freetype auto-big auto-freetype-big; do
  pic=$vm/pictures/$name
  rm -rf "$pic"
  mkdir -p "$vm/pictures"
  cp -a "$roots/fixed" "$pic"
  case $name in
    *big) printf 'stream 0 2 %s %s\nstream 1 2 %s %s\n' "${big_streams[@]}" >>"$pic/dev/iav" ;;
  esac
  mkdir -p "$pic/var/iav"
  cp "$F/$name/overlay.buf" "$pic/var/iav/"
  head -n "-$streams" "$F/$name/requests.log" >"$pic/var/iav/requests.log"
  for ((s = 0; s < streams; s++)); do
    "$host/bin/stampel-snapshot" "$pic" "$s" "$pic/stream$s.png" >/dev/null ||
      echo "  (no picture of stream $s of $name)"
  done
done
echo "pictures of the fixed board's streams: $vm/pictures/{auto,auto-freetype,auto-big,auto-freetype-big}/stream{0,1}.png"

# ------------------------------------------------------------------- times
echo "times (s):"
for board in "${boards[@]}"; do
  printf '  %-7s board: qemu run %s, kernel up to /init %s\n' "$board" "${boot_wall[$board]}" "${boot_up[$board]}"
  for t in "$out/$board"/out/*/time; do
    printf '    %-18s %s\n' "$(basename "$(dirname "$t")")" "$(awk '{ printf "%.2f", $2 - $1 }' "$t")"
  done
done
echo "  whole vm-test: $(elapsed "$total_start")"

echo "vm-test: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
