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
# as on a camera, read through the kernel's own /proc/device-tree. Two boards:
#
#   camera  every property of the boot loader: start-up without -r (the clock
#           command run for real), a restart within the same boot (the
#           clock left alone) and auto mode
#   fixed   the same without kx_time_zone (said once; the clock is shown
#           all the same). Auto mode in both composition modes, a driver
#           that loads late, an overlay request that fails, and the
#           driver's own checks. The overlay buffers are compared byte for
#           byte except the time areas, whose bytes depend on when a pass
#           ran (every daemon sets both clocks to the same boot loader's
#           time at its start, so date and moon do not)
#
# Each scenario stands for a fresh boot (the daemon's record under /run that
# it took the clock over is removed first), but the restart.
#
# The guest (tests/kernel/vm-init.sh) prints its results on the console; this
# script takes them apart and compares each scenario with the simulator build
# run on the same resource tree and streams on this machine.
#
# Environment: VM_DIR (default build-vm: downloads, builds, results; reused
# when present), JOBS (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

vm=${VM_DIR:-build-vm}
jobs=${JOBS:-2}
triple=arm-linux-gnueabihf
streams=2      # -s 0,1
late_ms=300    # how long the late-driver scenario keeps the driver away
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
cmake -S . -B "$vm/host-sim" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF --no-warn-unused-cli >/dev/null
cmake --build "$vm/host-sim" -j "$jobs" --target stampel stampel-mkroot stampel-snapshot
sim=$PWD/$vm/host-sim/bin/stampel

step "device build for armhf"
cmake -S . -B "$vm/armhf-device" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$triple.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAMPEL_PLATFORM=device -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF --no-warn-unused-cli >/dev/null
cmake --build "$vm/armhf-device" -j "$jobs" --target stampel
daemon=$vm/armhf-device/bin/stampel

step "driver module and its checks for $kver-armmp"
rm -rf "$vm/module"
mkdir -p "$vm/module"
cp tests/kernel/iavtest.c tests/kernel/Kbuild "$vm/module/"
make -s -C "$headers" M="$PWD/$vm/module" ARCH=arm CROSS_COMPILE=$triple- modules
"$triple-gcc" -std=gnu11 -O2 -Wall -Wextra -Werror -static -o "$vm/module/iavprobe" tests/kernel/iavprobe.c

# ------------------------------------------------------------ the camera
step "resource tree and device trees"
roots=$vm/roots
rm -rf "$roots"
mkdir -p "$roots"  # stampel-mkroot makes no missing parent folder
"$vm/host-sim/bin/stampel-mkroot" "$roots/camera" >/dev/null
cp -a "$roots/camera" "$roots/fixed"
rm "$roots/fixed/proc/device-tree/kx_time_zone"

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
qemu-system-arm "${machine[@]}" -machine dumpdtb="$vm/virt.dtb" >/dev/null 2>&1
dtc -q -I dtb -O dts -o "$vm/virt.dts" "$vm/virt.dtb"
# Each file under the root's proc/device-tree becomes a string property, as
# the boot loader publishes it; the apb and adc nodes give the ADC its folder
# under /sys/devices/platform.
for board in camera fixed; do
  {
    cat "$vm/virt.dts"
    printf '\n/ {\n'
    for f in "$roots/$board"/proc/device-tree/*; do
      value=$(tr -d '\0' <"$f" | sed 's/[\\"]/\\&/g')
      printf '\t%s = "%s";\n' "$(basename "$f")" "$value"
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
cp "$vm/module/iavprobe" "$ir/usr/bin/"
cp -a "$roots/camera/etc/init.d/Qirel_Res" "$ir/etc/init.d/"
cp "$roots/camera/etc/inittab" "$ir/etc/"
cp -a "$roots/camera/sys" "$ir/board/"
echo "$driver_params" >"$ir/board/driver.params"
echo "$late_ms" >"$ir/board/late.ms"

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
  timeout 600 qemu-system-arm "${machine[@]}" -display none -serial stdio -monitor none -no-reboot -rtc base=2000-01-01T00:00:00 \
    -kernel "$kernel" -initrd "$vm/initramfs.cpio.gz" -dtb "$vm/$board.dtb" \
    -append "console=ttyAMA0 loglevel=1 panic=-1 vmtest=$board" </dev/null 2>&1 |
    tee "$log" | grep --line-buffered -E '^@@(boot|scenario)' || true
  boot_wall[$board]=$(elapsed "$started")
  tr -d '\r' <"$log" | sed -n '/^@@archive$/,/^@@end/{/^@@/d;p}' | base64 -d | tar -xzf - -C "$out/$board" ||
    die "no results from the $board board; its console is in $log"
  boot_up[$board]=$(tr -d '\r' <"$log" | sed -n 's/^@@boot //p')
}
boot camera
boot fixed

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
  STAMPEL_SIM_ROOT=$dir/root "$sim" -r -s 0,1 "$@" >"$dir/stdout" 2>"$dir/stderr" &
  pid=$!
  wait_inserts "$dir/root/var/iav/requests.log" 6 || echo "fewer than 6 overlay records" >>"$dir/notes"
  sim_stop "$pid"
  sim_keep
}

sim_prepare startup "$roots/camera"
status=0
STAMPEL_SIM_ROOT=$dir/root "$sim" -s 0,1 >"$dir/stdout" 2>"$dir/stderr" || status=$?
echo "$status" >"$dir/status"
sim_keep

# The same root again: a restart within the same boot.
sim_prepare restart "$simdir/startup/root"
status=0
STAMPEL_SIM_ROOT=$dir/root "$sim" -s 0,1 >"$dir/stdout" 2>"$dir/stderr" || status=$?
echo "$status" >"$dir/status"
sim_keep

sim_auto auto-camera "$roots/camera"
sim_auto auto "$roots/fixed"
sim_auto auto-freetype "$roots/fixed" -f 0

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

# Requests without what depends on timing (seq, t_ms) or that a driver
# cannot know (the descriptor's number); opens that found no driver at all
# are only seen by the simulator.
requests() { jq -c 'select(.request != "open" or .errno != 2) | del(.seq, .t_ms, .fd)' "$1/requests.log"; }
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
# Messages without the mapping's address and the clock's seconds, repeats
# collapsed. On the board the clock command really runs, and busybox's date
# prints the time it set; the simulator only logs the command. That line is
# checked on its own and left out here.
secs=$(tr -d '\0' <"$roots/camera/proc/device-tree/fastosd_last_secs")
date_line=$(date -u -d "@$((secs + 1))" '+%a %b %e %H:%M:%S %Z %Y')
messages() {
  awk -v d="$date_line" '$0 != d' "$1" |
    sed -E 's/start = 0x[0-9a-fx]+/start = ADDR/; s/ t:[0-9]+/ t:T/
            s/opened after waiting [0-9]+ ms; [0-9]+ attempts? failed/opened after waiting MS ms; N attempts failed/' |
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
all_accepted() { [ "$(requests "$1" | jq -s 'all(.result == 0)')" = true ]; }
stopped_all() { # DIR: the last records hide the overlay of every stream
  [ "$(shutdown_records "$1" | jq -s --argjson n "$streams" \
    'length == $n and all(.request == "set_overlay_insert" and .enable % 2 == 0) and (map(.id) | sort) == [range($n)]')" = true ]
}
no_notes() { [ ! -s "$1/notes" ]; }

cmpdir=$vm/compare
rm -rf "$cmpdir"
mkdir -p "$cmpdir"
compare() { # WHAT FUNCTION VM_DIR SIM_DIR
  local tag
  tag=$(echo "$1" | tr -c 'a-z0-9\n' '-')
  "$2" "$3" >"$cmpdir/$tag.vm"
  "$2" "$4" >"$cmpdir/$tag.sim"
  same "$1" "$cmpdir/$tag.vm" "$cmpdir/$tag.sim"
}
compare_messages() { # VM_DIR SIM_DIR
  local s
  for s in stdout stderr; do
    messages "$1/$s" >"$cmpdir/$(basename "$1").$s.vm"
    messages "$2/$s" >"$cmpdir/$(basename "$1").$s.sim"
    same "$s as the simulator's" "$cmpdir/$(basename "$1").$s.vm" "$cmpdir/$(basename "$1").$s.sim"
  done
}
same_status() { same "exit status $(cat "$1/status") as the simulator's" "$1/status" "$2/status"; }

step "checks"
for board in camera fixed; do
  check "$board board: the guest noted no trouble" no_notes "$out/$board/out"
  check "$board board: no kernel BUG, WARNING or Oops" \
    bash -c "! grep -E 'BUG:|WARNING:|Oops|Unable to handle|circular locking' '$out/$board/out/dmesg'"
  check "$board board: /proc/device-tree holds the root's boot loader properties byte for byte" \
    diff -r "$roots/$board/proc/device-tree" "$out/$board/out/device-tree"
done

C=$out/camera/out
F=$out/fixed/out
S=$simdir

echo "startup (no -r, camera board)"
check "ran" no_notes "$C/startup"
same_status "$C/startup" "$S/startup"
compare_messages "$C/startup" "$S/startup"
compare "requests as the simulator's" requests "$C/startup" "$S/startup"
before=$(cat "$C/startup/clock_before")
after=$(cat "$C/startup/clock_after")
echo "        clock before $before, after $after, boot loader's time $secs"
check "the clock was elsewhere before" test "$before" -lt $((secs - 86400))
check "the clock reads the boot loader's time + 1 s afterwards" \
  test "$after" -ge $((secs + 1)) -a "$after" -le $((secs + 4))
check "date printed the time it set: $date_line" grep -qxF "$date_line" "$C/startup/stdout"

echo "auto-camera (-r -s 0,1 with every boot loader property, SIGTERM)"
check "ran" no_notes "$C/auto-camera"
same_status "$C/auto-camera" "$S/auto-camera"
check "every request accepted" all_accepted "$C/auto-camera"
check "the last records hide both streams" stopped_all "$C/auto-camera"
names() { first_pass "$1" | jq -r .request; shutdown_records "$1" | jq -r .request; }
compare "set-up, first pass and shutdown request names as the simulator's" names "$C/auto-camera" "$S/auto-camera"
compare_messages "$C/auto-camera" "$S/auto-camera"

echo "restart (no -r, camera board, the same boot as startup, the clock set elsewhere)"
check "ran" no_notes "$C/restart"
same_status "$C/restart" "$S/restart"
compare_messages "$C/restart" "$S/restart"
compare "requests as the simulator's" requests "$C/restart" "$S/restart"
before=$(cat "$C/restart/clock_before")
after=$(cat "$C/restart/clock_after")
echo "        clock before $before, after $after"
check "the clock was left alone" test "$after" -ge "$before" -a "$after" -le $((before + 60))
check "the daemon said so" grep -qx 'The clock was already taken over at this boot (/run/stampel/clock-taken): left alone' \
  "$C/restart/stdout"
check "the simulator ran no second clock command" test "$(wc -l <"$S/restart/root/var/log/date.log")" = 1

# Time areas: area 11 in the default mode, 4 in the FreeType mode.
declare -A time_area=([auto]=11 [auto-freetype]=4 [late]=11)
for name in auto auto-freetype; do
  echo "$name (-r -s 0,1$([ $name = auto-freetype ] && echo ' -f 0'), fixed board, SIGTERM)"
  check "ran" no_notes "$F/$name"
  check "the simulator ran" no_notes "$S/$name"
  same_status "$F/$name" "$S/$name"
  check "every request accepted" all_accepted "$F/$name"
  check "the last records hide both streams" stopped_all "$F/$name"
  compare "set-up and first pass as the simulator's" first_pass "$F/$name" "$S/$name"
  compare "shutdown records as the simulator's" shutdown_records "$F/$name" "$S/$name"
  compare "each stream's distinct overlay records as the simulator's" distinct_records "$F/$name" "$S/$name"
  without_time "$F/$name" "${time_area[$name]}" "$cmpdir/$name.buf.vm"
  without_time "$S/$name" "${time_area[$name]}" "$cmpdir/$name.buf.sim"
  check "the time areas were found" bash -c "! cmp -s '$F/$name/overlay.buf' '$cmpdir/$name.buf.vm'"
  same "overlay buffer byte for byte as the simulator's, time areas aside" "$cmpdir/$name.buf.vm" "$cmpdir/$name.buf.sim"
  compare_messages "$F/$name" "$S/$name"
done

echo "late (the daemon starts $late_ms ms before the driver loads)"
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
same_status "$F/late" "$S/late"
compare_messages "$F/late" "$S/late"
compare "set-up and first pass as the simulator's" first_pass "$F/late" "$S/late"
compare "each stream's distinct overlay records as the simulator's" distinct_records "$F/late" "$S/late"
without_time "$F/late" "${time_area[late]}" "$cmpdir/late.buf.vm"
without_time "$S/late" "${time_area[late]}" "$cmpdir/late.buf.sim"
same "overlay buffer byte for byte as the simulator's, time areas aside" "$cmpdir/late.buf.vm" "$cmpdir/late.buf.sim"

echo "fail (the fourth overlay record fails)"
check "ran" no_notes "$F/fail"
same_status "$F/fail" "$S/fail"
compare_messages "$F/fail" "$S/fail"
compare "every request as the simulator's" requests "$F/fail" "$S/fail"
check "the driver refused the fourth overlay record" \
  test "$(requests "$F/fail" | jq -s '[.[] | select(.request == "set_overlay_insert")][3].errno')" = 5

echo "driver (iavprobe: the driver's own answers)"
sed 's/^/        /' "$F/driver/stdout"
check "every check of the driver passed" test "$(cat "$F/driver/status")" = 0

# What the board's streams showed before shutdown hid them, for a person to
# look at: the driver's buffer and log (without the shutdown records) in a
# copy of the root, drawn by stampel-snapshot.
for name in auto auto-freetype; do
  pic=$vm/pictures/$name
  rm -rf "$pic"
  mkdir -p "$vm/pictures"
  cp -a "$roots/fixed" "$pic"
  mkdir -p "$pic/var/iav"
  cp "$F/$name/overlay.buf" "$pic/var/iav/"
  head -n "-$streams" "$F/$name/requests.log" >"$pic/var/iav/requests.log"
  for ((s = 0; s < streams; s++)); do
    "$vm/host-sim/bin/stampel-snapshot" "$pic" "$s" "$pic/stream$s.png" >/dev/null ||
      echo "  (no picture of stream $s of $name)"
  done
done
echo "pictures of the fixed board's streams: $vm/pictures/{auto,auto-freetype}/stream{0,1}.png"

# ------------------------------------------------------------------- times
echo "times (s):"
for board in camera fixed; do
  printf '  %-7s board: qemu run %s, kernel up to /init %s\n' "$board" "${boot_wall[$board]}" "${boot_up[$board]}"
  for t in "$out/$board"/out/*/time; do
    printf '    %-14s %s\n' "$(basename "$(dirname "$t")")" "$(awk '{ printf "%.2f", $2 - $1 }' "$t")"
  done
done
echo "  whole vm-test: $(elapsed "$total_start")"

echo "vm-test: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
