#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Checks what can be checked here of the packaging:
# - the init script, its defaults file and the systemd unit as the configure
#   step writes them for the default prefix (/usr/local) and for /usr with
#   /etc: the paths in them, shellcheck, sh -n and systemd-analyze verify
#   (each skipped with a message when the tool is missing);
# - the unit's confinement: systemd-analyze security, offline, must rate it
#   5.0 or lower (its score is printed; skipped when the tool is missing or
#   too old for --offline);
# - the init script at work: start, status, stop and a daemon that fails,
#   with a stand-in daemon and logger;
# - the Buildroot package, evaluated by a stand-in for Buildroot's make
#   infrastructure (variables, licence, version, both init hooks), and the
#   Yocto recipe (licence checksum, version, classes, what it installs);
#   that both pass the same CMake options, each one the project defines;
# - given a configured and built folder, that a staged install
#   (DESTDIR=... cmake --install BUILD_DIR) holds what the packages ship;
# - the README's device commands (the hand cross build and the native
#   install), run as written in a copy of the checkout's files, as a fresh
#   clone holds them: each must install an optimised, stripped daemon for
#   its machine and build no tests. They build the daemon from scratch
#   (minutes on a small machine); STAMPEL_CHECK_README=0 skips them.
#
#   packaging/check.sh [BUILD_DIR [ELF_MACHINE]]
#
# ELF_MACHINE (e.g. "ARM", "AArch64") is the machine readelf must report for
# the installed daemon.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
machine=${2:-}
failures=0
fail() { echo "packaging: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
# A stand-in daemon the init script test left running is stopped by its pid.
cleanup() {
  local pidfile="$work/run/var/run/stampel.pid"
  [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

version=$(sed -n 's/^project(stampel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "CMakeLists.txt names no project version"
echo "packaging: version $version"
grep -Eq "^## \[(Unreleased/)?$version\]" CHANGELOG.md || fail "CHANGELOG.md has no section for $version"

# Configures the source into folder $1 with the CMake options that follow,
# without building anything: the init files are configured then.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF -DSTAMPEL_PLATFORM=device "$@" >"$dir.log" 2>&1 ||
    { cat "$dir.log"; fail "cmake cannot configure $* "; return 1; }
}

# Lints the init files of a configured folder.
lint() {
  local dir=$1/packaging/init
  sh -n "$dir/S95stampel" || fail "$dir/S95stampel does not parse"
  if command -v shellcheck >/dev/null; then
    shellcheck -s sh "$dir/S95stampel" "$dir/stampel.default" || fail "shellcheck found faults in $dir"
  else
    echo "packaging: shellcheck is not installed; init script not linted"
  fi
}

# The init files of a prefix: installed with the component "init" into a
# stage, then their paths checked. $1: name, $2: expected daemon path, $3:
# expected configuration folder, $4: expected unit folder; the CMake options
# follow.
check_prefix() {
  local name=$1 daemon=$2 etc=$3 units=$4
  shift 4
  local dir="$work/cfg-$name" stage="$work/stage-$name"
  configure "$dir" -DSTAMPEL_INSTALL_INIT=ON -DSTAMPEL_INSTALL_SYSTEMD=ON "$@" || return 0
  DESTDIR="$stage" cmake --install "$dir" --component init >/dev/null
  local script="$stage$etc/init.d/S95stampel" defaults="$stage$etc/default/stampel"
  local unit="$stage$units/stampel.service"
  [ -x "$script" ] || { fail "$name: no executable $etc/init.d/S95stampel"; return 0; }
  [ -f "$defaults" ] || fail "$name: no $etc/default/stampel"
  [ -f "$unit" ] || { fail "$name: no $units/stampel.service"; return 0; }
  grep -qx "DAEMON=\"$daemon\"" "$script" || fail "$name: S95stampel does not run $daemon"
  grep -qx "DEFAULTS=\"$etc/default/\$NAME\"" "$script" || fail "$name: S95stampel does not read $etc/default/stampel"
  grep -qx "ExecStart=$daemon -r -s \${STAMPEL_STREAMS} \$STAMPEL_OPTS" "$unit" ||
    fail "$name: stampel.service does not run $daemon"
  grep -qx "EnvironmentFile=-$etc/default/stampel" "$unit" || fail "$name: stampel.service does not read $etc/default/stampel"
  # Supervised: ready after the first pass, a watchdog the daemon pets.
  grep -qx 'Type=notify' "$unit" || fail "$name: stampel.service is not Type=notify"
  grep -Eqx 'WatchdogSec=[1-9][0-9]*' "$unit" || fail "$name: stampel.service sets no WatchdogSec="
  if grep -q '@[A-Z_]*@' "$script" "$defaults" "$unit"; then fail "$name: a placeholder was left unset"; fi
  lint "$dir"
  local host_units=/usr/lib/systemd/system
  if ! command -v systemd-analyze >/dev/null; then
    echo "packaging: systemd-analyze is not installed; stampel.service not verified"
  elif [ ! -f "$host_units/sysinit.target" ]; then
    echo "packaging: $host_units holds no systemd units; stampel.service not verified"
  else
    # verify checks the programs the Exec lines name and the units the
    # service depends on by default: the stage gets a stand-in daemon, a
    # stand-in for the camera's kill (ExecReload) and this machine's units.
    # It reports some faults only as messages.
    mkdir -p "$stage$(dirname "$daemon")" "$stage/usr/lib/systemd" "$stage/bin"
    printf '#!/bin/sh\n' >"$stage$daemon"
    printf '#!/bin/sh\n' >"$stage/bin/kill"
    chmod +x "$stage$daemon" "$stage/bin/kill"
    cp -rn "$host_units" "$stage/usr/lib/systemd/"
    local said status=0
    said=$(systemd-analyze verify --man=no --root="$stage" "$units/stampel.service" 2>&1) || status=$?
    if [ "$status" -ne 0 ] || [ -n "$said" ]; then
      echo "$said"
      fail "$name: systemd-analyze verify found faults in stampel.service"
    fi
  fi
  echo "packaging: $name: $daemon, $etc/init.d/S95stampel, $etc/default/stampel, $units/stampel.service"
}

check_prefix default-prefix /usr/local/sbin/stampel /usr/local/etc /usr/local/lib/systemd/system
check_prefix usr /usr/sbin/stampel /etc /usr/lib/systemd/system \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_SYSCONFDIR=/etc

# The unit's confinement, rated offline from its file (systemd 250 and
# later). A unit that lost some of its settings rates higher than 5.
unit="$work/stage-usr/usr/lib/systemd/system/stampel.service"
if ! command -v systemd-analyze >/dev/null; then
  echo "packaging: systemd-analyze is not installed; the unit's security rating skipped"
elif [ ! -f "$unit" ]; then
  fail "no configured stampel.service to rate"
elif ! rating=$(systemd-analyze security --offline=true --no-pager "$unit" 2>&1); then
  if grep -q 'offline' <<<"$rating"; then
    echo "packaging: this systemd-analyze cannot rate a unit file offline; the unit's security rating skipped"
  else
    echo "$rating" | tail -n 5
    fail "systemd-analyze security could not rate stampel.service"
  fi
else
  score=$(sed -n 's/.*Overall exposure level for stampel.service: \([0-9.]*\).*/\1/p' <<<"$rating")
  if [ -z "$score" ]; then
    fail "systemd-analyze security printed no exposure level"
  else
    echo "packaging: systemd-analyze security rates stampel.service $score (at most 5.0 wanted)"
    if awk -v s="$score" 'BEGIN { exit !(s > 5.0) }'; then
      grep '✗' <<<"$rating" || true
      fail "stampel.service is rated $score, above 5.0"
    fi
  fi
fi

# The init script at work, installed under a scratch prefix with a stand-in
# daemon (prints its arguments, stops on SIGTERM, exits with the status in
# $prefix/exit-status) and a stand-in logger that appends "PRIORITY TAG: line"
# to $prefix/syslog.
prefix="$work/run"
if configure "$work/cfg-run" -DCMAKE_INSTALL_PREFIX="$prefix" -DSTAMPEL_INSTALL_INIT=ON; then
  cmake --install "$work/cfg-run" --component init >/dev/null
  mkdir -p "$prefix/sbin" "$prefix/fakebin"
  cat >"$prefix/sbin/stampel" <<SH
#!/bin/sh
echo "args: \$*"
echo "to stderr" >&2
trap 'echo "got SIGTERM"; exit 0' TERM
status=\$(cat "$prefix/exit-status" 2>/dev/null || echo run)
[ "\$status" = run ] || exit "\$status"
while :; do sleep 0.05; done
SH
  cat >"$prefix/fakebin/logger" <<SH
#!/bin/sh
tag=- priority=user.notice
while getopts t:p: option; do
  case "\$option" in
    t) tag=\$OPTARG ;;
    p) priority=\$OPTARG ;;
    *) exit 1 ;;
  esac
done
while IFS= read -r line; do printf '%s %s: %s\n' "\$priority" "\$tag" "\$line" >>"$prefix/syslog"; done
SH
  chmod +x "$prefix/sbin/stampel" "$prefix/fakebin/logger"
  echo 'STAMPEL_STREAMS="0,1"' >>"$prefix/etc/default/stampel"
  init() { PATH="$prefix/fakebin:$PATH" "$prefix/etc/init.d/S95stampel" "$@" >>"$prefix/console" 2>&1; }
  status_of() { local s=0; init status || s=$?; echo "$s"; }
  # Waits up to three seconds for the logged line $1.
  logged() {
    for _ in $(seq 30); do
      grep -qxF "$1" "$prefix/syslog" 2>/dev/null && return 0
      sleep 0.1
    done
    return 1
  }

  [ "$(status_of)" = 3 ] || fail "init: status before start is not 3"
  init start || fail "init: start failed"
  [ "$(status_of)" = 0 ] || fail "init: status while running is not 0"
  logged "user.info stampel: args: -r -s 0,1" || fail "init: the daemon's output did not reach syslog at info"
  logged "user.err stampel: to stderr" || fail "init: the daemon's standard error did not reach syslog at err"
  init start || fail "init: a second start failed"
  daemons=$(ps -eo comm=,args= | awk -v p="$prefix/sbin/stampel" '$1 == "stampel" && index($0, p)' | wc -l)
  [ "$daemons" = 1 ] || fail "init: a second start started a second daemon"
  init stop || fail "init: stop failed"
  [ "$(status_of)" = 3 ] || fail "init: status after stop is not 3"
  logged "user.info stampel: got SIGTERM" || fail "init: stop sent no SIGTERM"
  init stop || fail "init: stopping a stopped daemon failed"
  echo 1 >"$prefix/exit-status"
  init start || true
  logged "user.err stampel: exited with status 1" || fail "init: a failed daemon's status did not reach syslog at err"
  [ "$(status_of)" = 1 ] || fail "init: status of a failed daemon is not 1"
  rm -f "$prefix/exit-status"
  init restart || fail "init: restart after a failure failed"
  [ "$(status_of)" = 0 ] || fail "init: status after restart is not 0"
  # Read through a pipe, a restart of a running daemon ends when the script
  # does: the daemon and its loggers keep nothing of the script's output
  # open. timeout ends the whole pipeline (its process group) if not.
  s=0
  timeout 20 bash -c '"$@" restart | cat' restart env PATH="$prefix/fakebin:$PATH" "$prefix/etc/init.d/S95stampel" \
    >>"$prefix/console" 2>&1 || s=$?
  [ "$s" = 0 ] || fail "init: 'S95stampel restart | cat' did not return by itself (status $s)"
  [ "$(status_of)" = 0 ] || fail "init: status after a restart through a pipe is not 0"
  init stop
  s=0
  init frobnicate || s=$?
  [ "$s" = 2 ] || fail "init: an unknown action exits with $s, not 2"
  if [ "$failures" -eq 0 ]; then
    echo "packaging: init script: start, status, stop, restart and a failed daemon work"
  else
    sed 's/^/  console: /' "$prefix/console"
    sed 's/^/  syslog: /' "$prefix/syslog" 2>/dev/null || true
  fi
fi

# Buildroot: evaluate stampel.mk the way Buildroot's package infrastructure
# does, with the build folder it configures (prefix /usr), print its
# variables and run its install hooks into scratch targets. The package is
# enabled, with the streams Config.in gives by default, unless a call says
# otherwise.
configure "$work/cfg-br" -DCMAKE_INSTALL_PREFIX=/usr || true
cat >"$work/br.mk" <<'MK'
BR2_EXTERNAL_STAMPEL_PATH := $(CURDIR)/packaging/buildroot
BR2_PACKAGE_STAMPEL := y
BR2_PACKAGE_STAMPEL_STREAMS := "1"
INSTALL := install
SED := sed -i -e
empty :=
space := $(empty) $(empty)
comma := ,
qstrip = $(strip $(subst ",,$(1)))
@D := $(CURDIR)
cmake-package :=
RSYNC_VCS_EXCLUSIONS := --exclude .svn --exclude .git --exclude .hg --exclude .bzr --exclude CVS
include packaging/buildroot/stampel/stampel.mk
show:
	@echo "VERSION=$(STAMPEL_VERSION)"
	@echo "SITE=$(abspath $(STAMPEL_SITE))"
	@echo "SITE_METHOD=$(STAMPEL_SITE_METHOD)"
	@echo "LICENSE=$(STAMPEL_LICENSE)"
	@echo "LICENSE_FILES=$(STAMPEL_LICENSE_FILES)"
	@echo "DEPENDENCIES=$(STAMPEL_DEPENDENCIES)"
	@echo "CONF_OPTS=$(strip $(STAMPEL_CONF_OPTS))"
	@echo "POST_INSTALL_TARGET_HOOKS=$(STAMPEL_POST_INSTALL_TARGET_HOOKS)"
rsync-source:
	rsync -au --chmod=u=rwX,go=rX $(RSYNC_VCS_EXCLUSIONS) $(STAMPEL_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS) $(STAMPEL_SITE)/ $(DEST)
sysv:
	$(STAMPEL_INSTALL_INIT_SYSV)
systemd:
	$(STAMPEL_INSTALL_INIT_SYSTEMD)
post-install:
	$(foreach hook,$(STAMPEL_POST_INSTALL_TARGET_HOOKS),$($(hook))$(sep))
MK
# A line break between the hooks, as Buildroot runs them.
printf 'define sep\n\n\nendef\n' >>"$work/br.mk"
br() { make -s -f "$work/br.mk" STAMPEL_BUILDDIR="$work/cfg-br" "$@"; }
br_vars=$(br show)
while IFS= read -r line; do echo "buildroot: $line"; done <<<"$br_vars"
br sysv TARGET_DIR="$work/br-sysv"
br systemd TARGET_DIR="$work/br-systemd"
[ -x "$work/br-sysv/etc/init.d/S95stampel" ] || fail "Buildroot's SysV hook installs no executable etc/init.d/S95stampel"
[ -f "$work/br-sysv/etc/default/stampel" ] || fail "Buildroot's SysV hook installs no etc/default/stampel"
[ -f "$work/br-systemd/usr/lib/systemd/system/stampel.service" ] ||
  fail "Buildroot's systemd hook installs no usr/lib/systemd/system/stampel.service"
[ -f "$work/br-systemd/etc/default/stampel" ] || fail "Buildroot's systemd hook installs no etc/default/stampel"
if [ -e "$work/br-systemd/etc/init.d" ]; then fail "Buildroot's systemd hook installs a SysV init script"; fi
grep -qx 'DAEMON="/usr/sbin/stampel"' "$work/br-sysv/etc/init.d/S95stampel" 2>/dev/null ||
  fail "Buildroot's init script does not run /usr/sbin/stampel"
grep -qx "VERSION=$version" <<<"$br_vars" || fail "Buildroot's STAMPEL_VERSION is not $version"
grep -qx "SITE=$PWD" <<<"$br_vars" || fail "Buildroot's STAMPEL_SITE is not this checkout"
grep -qx "LICENSE=MIT, GPL-2.0 (tests/kernel, not installed)" <<<"$br_vars" ||
  fail "Buildroot's STAMPEL_LICENSE is not MIT with GPL-2.0 for tests/kernel"
grep -qx "LICENSE_FILES=LICENSE LICENSES/GPL-2.0" <<<"$br_vars" ||
  fail "Buildroot's STAMPEL_LICENSE_FILES is not LICENSE LICENSES/GPL-2.0"
grep -q '^CONF_OPTS=.*-DSTAMPEL_STATIC_LIBS=OFF' <<<"$br_vars" || fail "Buildroot does not link dynamically by default"
# The camera gets the tools only when asked; the library goes to staging
# for other packages.
grep -q '^CONF_OPTS=.*-DSTAMPEL_INSTALL_TOOLS=OFF' <<<"$br_vars" || fail "Buildroot installs the tools by default"
grep -q '^CONF_OPTS=.*-DSTAMPEL_INSTALL_TOOLS=ON' <<<"$(br show BR2_PACKAGE_STAMPEL_TOOLS=y)" ||
  fail "Buildroot's tools option does not install the tools"
grep -q '^CONF_OPTS=.*-DSTAMPEL_INSTALL_LIBRARY=ON' <<<"$br_vars" || fail "Buildroot does not stage the library"
# Linked statically, the package declares what the daemon carries.
br_static=$(br show BR2_PACKAGE_STAMPEL_STATIC=y)
grep -q '^CONF_OPTS=.*-DSTAMPEL_STATIC_LIBS=ON' <<<"$br_static" || fail "Buildroot's static option does not link statically"
for lic in FTL LGPL-2.1+; do
  grep -q "^LICENSE=.*$lic" <<<"$br_static" || fail "Buildroot's static option does not declare $lic"
done
read -r -a br_license_files <<<"$(sed -n 's/^LICENSE_FILES=//p' <<<"$br_static")"
for f in "${br_license_files[@]}"; do
  [ -f "$f" ] || fail "Buildroot names the licence file $f, which does not exist"
done
grep -q 'packaging/notices/THIRD-PARTY-NOTICES.static' <<<"$br_static" ||
  fail "Buildroot's static option does not name the third-party notices"
for dep in freetype libpng; do
  grep -q "^DEPENDENCIES=.*\b$dep\b" <<<"$br_vars" || fail "stampel.mk does not depend on $dep"
  grep -qi "select BR2_PACKAGE_$dep\$" packaging/buildroot/stampel/Config.in ||
    fail "Config.in does not select BR2_PACKAGE_${dep^^}"
done
# The options of Config.in: every one stampel.mk reads is defined there, the
# resource tree is explained, and the streams' default is the defaults
# file's.
grep -o 'BR2_PACKAGE_STAMPEL[A-Z_]*' packaging/buildroot/stampel/stampel.mk | sort -u | while IFS= read -r option; do
  grep -q "^config $option\$" packaging/buildroot/stampel/Config.in || echo "$option"
done >"$work/br-undefined"
[ ! -s "$work/br-undefined" ] || fail "Config.in does not define $(tr '\n' ' ' <"$work/br-undefined")"

grep -q 'resource tree' packaging/buildroot/stampel/Config.in || fail "Config.in's help does not explain the resource tree"
br_default_streams=$(sed -n '/^config BR2_PACKAGE_STAMPEL_STREAMS$/,/^config /s/^\tdefault "\(.*\)"$/\1/p' \
  packaging/buildroot/stampel/Config.in)
grep -qx "STAMPEL_STREAMS=\"$br_default_streams\"" "$work/br-sysv/etc/default/stampel" ||
  fail "Buildroot's default streams ($br_default_streams) are not the defaults file's"
# The streams chosen reach the defaults file, with both init systems; a
# value that is not numbers from 0 to 7 joined by commas stops the build.
br sysv systemd TARGET_DIR="$work/br-streams" BR2_PACKAGE_STAMPEL_STREAMS='"0,2,5"'
if [ "$(grep -c '^STAMPEL_STREAMS=' "$work/br-streams/etc/default/stampel")" != 1 ] ||
  ! grep -qx 'STAMPEL_STREAMS="0,2,5"' "$work/br-streams/etc/default/stampel"; then
  fail "Buildroot's streams option does not reach etc/default/stampel"
fi
# shellcheck disable=SC2016 # make's own $(shell ...), not the shell's
for bad in '"0;reboot"' '"0, 1"' '"0,,1"' '"1,"' '"8"' '"-1"' '""' '"0,1,2,3,4,5,6,7,0"' '"$(shell id)"'; do
  said=$(br show BR2_PACKAGE_STAMPEL_STREAMS="$bad" 2>&1) &&
    fail "Buildroot takes the streams $bad"
  grep -q 'BR2_PACKAGE_STAMPEL_STREAMS' <<<"$said" || fail "Buildroot's refusal of the streams $bad does not name the option: $said"
done
# Disabled, the package stops no build whatever its options hold.
br show BR2_PACKAGE_STAMPEL= BR2_PACKAGE_STAMPEL_STREAMS='"bad"' >/dev/null 2>&1 ||
  fail "a disabled Buildroot package refuses its options"
# A configuration file is installed as etc/stampel.conf; none by default; a
# missing one stops the build.
if grep -q 'STAMPEL_INSTALL_CONFIG_FILE' <<<"$br_vars"; then fail "Buildroot installs a configuration file by default"; fi
br post-install TARGET_DIR="$work/br-conf" BR2_PACKAGE_STAMPEL_CONFIG_FILE='"docs/examples/stampel.conf"'
cmp -s docs/examples/stampel.conf "$work/br-conf/etc/stampel.conf" ||
  fail "Buildroot's configuration file option does not install etc/stampel.conf"
said=$(br show BR2_PACKAGE_STAMPEL_CONFIG_FILE='"no/such/stampel.conf"' 2>&1) &&
  fail "Buildroot takes a configuration file that does not exist"
grep -q 'no/such/stampel.conf' <<<"$said" || fail "Buildroot's refusal of a missing configuration file does not name it"
# STAMPEL_STATIC_LIBS is Buildroot's option and Yocto's PACKAGECONFIG, and
# the tools are Buildroot's option and Yocto's package.
br_opts=$(sed -n 's/^CONF_OPTS=//p' <<<"$br_vars" | tr ' ' '\n' |
  grep -Ev '^-DSTAMPEL_(STATIC_LIBS|INSTALL_TOOLS)=' | sort)

# Buildroot's copy of the checkout (the local site method), with the rsync
# command Buildroot runs: only the sources, every tracked file and no build
# folder.
if ! command -v rsync >/dev/null; then
  fail "rsync is not installed (make device installs it): Buildroot's copy of the sources cannot be checked"
else
  br rsync-source DEST="$work/br-source"
  missing=$(git ls-files | while IFS= read -r f; do
    if [ -e "$f" ] && [ ! -e "$work/br-source/$f" ]; then echo "$f"; fi
  done | head -n 5)
  [ -z "$missing" ] || fail "Buildroot's copy lacks tracked files: $missing"
  (cd "$work/br-source" && find . -type f | sed 's|^\./||' | sort) >"$work/br-files"
  extra=$(git ls-files --cached --others --exclude-standard | sort | comm -23 "$work/br-files" - | head -n 5)
  [ -z "$extra" ] || fail "Buildroot's copy holds files that are no sources: $extra"
  for d in build demo-out build-vm rootfs .git; do
    if [ -e "$work/br-source/$d" ]; then fail "Buildroot's copy holds $d"; fi
  done
  echo "packaging: Buildroot copies $(du -sh "$work/br-source" | cut -f1) of sources" \
    "(the checkout with its build folders: $(du -sh --exclude=.git . | cut -f1))"
fi

# Yocto: the layer read as BitBake would (packaging/check_yocto_layer.py:
# its statements, layer.conf, the recipe's source, licences, run-time
# dependencies and, given a device build, which package each installed file
# lands in); where BitBake and openembedded-core are at hand
# (STAMPEL_OE_INIT names oe-init-build-env), bitbake-layers parses it too.
# Then what the shell sees: the same CMake options as Buildroot, both init
# systems' classes and the files they name.
layer=packaging/yocto/meta-stampel
recipes=("$layer"/recipes-*/*/stampel_*.bb)
yocto=${recipes[0]}
echo "yocto: $yocto"
yocto_args=()
if [ -n "$build" ] && grep -qx 'STAMPEL_PLATFORM:STRING=device' "$build/CMakeCache.txt"; then
  # ${D} as the recipe's cmake install leaves it: prefix /usr, everything
  # but the project's own init files, which the recipe installs itself.
  ystage="$work/stage-yocto"
  for component in Unspecified man doc tools library; do
    DESTDIR="$ystage" cmake --install "$build" --prefix /usr --component "$component" >/dev/null
  done
  yocto_args=(--stage "$ystage" --libdir "$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")")
fi
if ! command -v python3 >/dev/null; then
  fail "python3 is not installed (make device installs it): the Yocto layer cannot be read"
elif ! python3 packaging/check_yocto_layer.py "$layer" "$version" "${yocto_args[@]}"; then
  fail "the Yocto layer does not read as BitBake would take it"
fi
if [ -n "${STAMPEL_OE_INIT:-}" ]; then
  # shellcheck disable=SC1090 # openembedded-core's own script
  if ! (source "$STAMPEL_OE_INIT" "$work/oe-build" >/dev/null &&
    bitbake-layers add-layer "$OLDPWD/$layer" && bitbake-layers show-recipes stampel) >"$work/oe.log" 2>&1; then
    tail -n 20 "$work/oe.log"
    fail "bitbake-layers does not take the layer"
  else
    echo "yocto: bitbake-layers parses the layer and shows its recipe"
  fi
else
  echo "yocto: STAMPEL_OE_INIT is not set: bitbake-layers not run (the layer was read above)"
fi
yocto_opts=$(sed -n 's/^EXTRA_OECMAKE = "\(.*\)"$/\1/p' "$yocto" | tr ' ' '\n' |
  grep -Ev '^-DSTAMPEL_INSTALL_TOOLS=' | sort)
[ "$br_opts" = "$yocto_opts" ] || fail "Buildroot and Yocto pass different CMake options"
grep -q '^EXTRA_OECMAKE = .*-DSTAMPEL_INSTALL_TOOLS=ON' "$yocto" || fail "the Yocto recipe leaves stampel-tools empty"
grep -q '^PACKAGECONFIG\[static\] = "-DSTAMPEL_STATIC_LIBS=ON,-DSTAMPEL_STATIC_LIBS=OFF"$' "$yocto" ||
  fail "the Yocto recipe has no PACKAGECONFIG static"
grep -q '^DEPENDS = "freetype libpng"$' "$yocto" || fail "the Yocto recipe's DEPENDS changed"
init_name=$(sed -n 's/^INITSCRIPT_NAME = "\(.*\)"$/\1/p' "$yocto")
grep -q "init.d/$init_name\$" "$yocto" || fail "the Yocto recipe installs no init.d/$init_name"
# shellcheck disable=SC2016 # the recipe's own ${...} and $(...) are matched
unit_name=$(sed -n 's/^SYSTEMD_SERVICE:${PN} = "\(.*\)"$/\1/p' "$yocto")
[ "$unit_name" = stampel.service ] || fail "the Yocto recipe's SYSTEMD_SERVICE is not stampel.service"
grep -q "systemd_system_unitdir}/$unit_name\$" "$yocto" || fail "the Yocto recipe installs no $unit_name"
# shellcheck disable=SC2016
for f in $(grep -o '\${B}/[^ ]*' "$yocto" | sed 's|\${B}/||' | sort -u) $(sed -n 's/.*\$(STAMPEL_BUILDDIR)\/\([^ ]*\).*/\1/p' packaging/buildroot/stampel/stampel.mk); do
  [ -f "$work/cfg-br/$f" ] || fail "the packages install $f, which the configure step does not write"
done

# Every option either package sets must be one the project defines.
for opt in $br_opts; do
  name=${opt#-D}
  name=${name%%=*}
  [ "$name" = BUILD_TESTING ] && continue  # from include(CTest)
  # Both files named to grep: "cat | grep -q" fails under pipefail when grep
  # stops reading early.
  grep -Eq "(option|set)\\(${name}([ )]|$)" CMakeLists.txt packaging/CMakeLists.txt ||
    fail "the packages set $name, which the project does not define"
done

# A staged install of a built folder, with its own prefix: what the
# packages ship. The tools and the library are there only when the build
# asks for them (STAMPEL_INSTALL_TOOLS, STAMPEL_INSTALL_LIBRARY: off in a
# device build); either way their components install them on their own.
if [ -n "$build" ]; then
  stage="$work/stage"
  DESTDIR="$stage" cmake --install "$build" >/dev/null
  cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
  inst_prefix=$(cache CMAKE_INSTALL_PREFIX)
  # lib, or lib/<multiarch triplet> with the prefix /usr on Debian.
  libdir=$(cache CMAKE_INSTALL_LIBDIR)
  root="$stage$inst_prefix"
  if [ "$(cache STAMPEL_PLATFORM)" = device ]; then
    daemon=sbin/stampel
    if [ -e "$root/bin/stampel-sim" ]; then fail "a device build installs bin/stampel-sim"; fi
  else
    daemon=bin/stampel-sim
    if [ -e "$root/sbin/stampel" ]; then fail "a simulator build installs sbin/stampel"; fi
  fi
  # The daemon's man page has its name.
  page=share/man/man8/$(basename "$daemon").8
  # stampel-set goes with the daemon: other programs on the camera call it.
  expect=("$daemon" "$page" share/man/man5/stampel.conf.5 share/doc/stampel/stampel.conf.example
    bin/stampel-set share/man/man1/stampel-set.1)
  tools=()
  for dir in tools/*/; do
    tool=stampel-$(basename "$dir")
    if [ ! -f "$dir/CMakeLists.txt" ] || [ "$tool" = stampel-common ] || [ "$tool" = stampel-set ]; then continue; fi
    tools+=("bin/$tool" "share/man/man1/$tool.1")
  done
  library=("$libdir/libtext2bitmap.a" include/text2bitmap.h "$libdir/pkgconfig/text2bitmap.pc"
    "$libdir/cmake/text2bitmap/text2bitmapConfig.cmake" "$libdir/cmake/text2bitmap/text2bitmapConfigVersion.cmake")
  # $1: ON or OFF, $2: the option; the files it installs follow.
  expect_when() {
    local wanted=$1 option=$2
    shift 2
    if [ "$wanted" = ON ]; then
      expect+=("$@")
    else
      for f in "$@"; do
        if [ -e "$root/$f" ]; then fail "$inst_prefix/$f is installed with $option off"; fi
      done
    fi
  }
  expect_when "$(cache STAMPEL_INSTALL_TOOLS)" STAMPEL_INSTALL_TOOLS "${tools[@]}"
  expect_when "$(cache STAMPEL_INSTALL_LIBRARY)" STAMPEL_INSTALL_LIBRARY "${library[@]}"
  for other in share/man/man8/stampel.8 share/man/man8/stampel-sim.8; do
    if [ "$other" != "$page" ] && [ -e "$root/$other" ]; then fail "the staged install holds $other beside $daemon"; fi
  done
  if [ -f "$root/$page" ]; then
    grep -q "^$(basename "$daemon") \\\\- " "$root/$page" || fail "$page does not name $(basename "$daemon")"
  fi
  for f in "${expect[@]}"; do
    [ -f "$root/$f" ] || fail "a staged install lacks $inst_prefix/$f"
  done
  # Their components install the tools and the library whatever the options.
  parts="$work/stage-parts"
  for component in tools library; do
    DESTDIR="$parts" cmake --install "$build" --component "$component" >/dev/null
  done
  for f in "${tools[@]}" "${library[@]}"; do
    [ -f "$parts$inst_prefix/$f" ] || fail "the components tools and library lack $inst_prefix/$f"
  done
  if [ "$(cache STAMPEL_PLATFORM)" != device ]; then
    if [ -n "$(find "$stage" -name S95stampel -o -name stampel.service)" ]; then
      fail "a simulator build installs an init script or unit"
    fi
  elif [ "$(cache STAMPEL_INSTALL_INIT)" = ON ]; then
    script=$(find "$stage" -path '*/init.d/S95stampel' | head -n 1)
    if [ -z "$script" ] || [ ! -x "$script" ]; then
      fail "the staged install has no executable init.d/S95stampel"
    elif ! grep -qx "DAEMON=\"$inst_prefix/sbin/stampel\"" "$script"; then
      fail "the staged init script does not run $inst_prefix/sbin/stampel"
    fi
  fi
  if [ -f "$root/$daemon" ]; then
    grep -aq "stampel version $version" "$root/$daemon" || fail "the staged daemon does not carry 'stampel version $version'"
    # Dynamic by default, against FreeType and the C++ runtime; linked
    # statically, with the notices of what it carries.
    notices="$root/share/doc/stampel/THIRD-PARTY-NOTICES"
    if readelf -d "$root/$daemon" | grep -q '(NEEDED)'; then
      readelf -d "$root/$daemon" | grep -q "Shared library: \[libfreetype.so" ||
        fail "the dynamic daemon does not load libfreetype.so"
      if [ "$(cache STAMPEL_STATIC_CXX_RUNTIME)" = ON ]; then
        # The C++ runtime inside, with its notice.
        if readelf -d "$root/$daemon" | grep -q "Shared library: \[libstdc++.so"; then
          fail "the daemon loads libstdc++.so although STAMPEL_STATIC_CXX_RUNTIME is on"
        fi
        grep -q "GCC Runtime Library Exception" "$notices" 2>/dev/null ||
          fail "a daemon carrying the C++ runtime installs no notice naming the GCC Runtime Library Exception"
        echo "packaging: the staged daemon is linked dynamically, with the C++ runtime inside and its notice"
      else
        readelf -d "$root/$daemon" | grep -q "Shared library: \[libstdc++.so" ||
          fail "the dynamic daemon does not load libstdc++.so"
        if [ -e "$notices" ]; then fail "a dynamically linked daemon installs third-party notices"; fi
        echo "packaging: the staged daemon is linked dynamically"
      fi
    else
      [ "$(cache STAMPEL_STATIC_LIBS)" = ON ] || fail "the daemon is linked statically without STAMPEL_STATIC_LIBS"
      if [ ! -f "$notices" ]; then
        fail "a statically linked daemon installs no share/doc/stampel/THIRD-PARTY-NOTICES"
      else
        for part in "The FreeType Project" "GNU Lesser General Public License" "Relinking"; do
          grep -q "$part" "$notices" || fail "THIRD-PARTY-NOTICES lacks '$part'"
        done
      fi
      [ -f "$root/share/doc/stampel/LGPL-2.1" ] || fail "a statically linked daemon installs no LGPL-2.1 text"
      echo "packaging: the staged daemon is linked statically, with its notices"
    fi
    if [ -n "$machine" ]; then
      got=$(readelf -h "$root/$daemon" | sed -n 's/^ *Machine: *//p')
      [ "$got" = "$machine" ] || fail "the staged daemon is built for '$got', not '$machine'"
    fi
  fi
  # The library's pkg-config file and CMake package, used by a program of
  # the build machine (a cross build's library does not link here).
  t2b_root="$parts$inst_prefix"
  if [ -z "$machine" ] && [ -f "$t2b_root/$libdir/pkgconfig/text2bitmap.pc" ]; then
    consumer="$work/consumer"
    mkdir -p "$consumer"
    cat >"$consumer/use.cpp" <<'CPP'
#include <text2bitmap.h>
int main() { PixelValues p{}; return text2bitmap_lib_init(&p) == 0 ? 0 : 1; }
CPP
    cat >"$consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(consumer CXX)
find_package(text2bitmap @VERSION@ REQUIRED)
add_executable(use use.cpp)
target_link_libraries(use PRIVATE text2bitmap::text2bitmap)
CMAKE
    sed -i "s/@VERSION@/$version/" "$consumer/CMakeLists.txt"
    # The staged prefix stands in for the configured one. (--define-prefix
    # guesses the prefix from the file's place, which fails for a library
    # folder of two levels, lib/<triplet>.)
    # shellcheck disable=SC2046 # pkg-config's words are meant to be split
    if ! g++ -o "$consumer/use-pc" "$consumer/use.cpp" \
      $(PKG_CONFIG_PATH="$t2b_root/$libdir/pkgconfig" pkg-config --define-variable=prefix="$t2b_root" \
        --cflags --libs text2bitmap) 2>"$consumer/pc.log"; then
      cat "$consumer/pc.log"
      fail "a program does not build with pkg-config text2bitmap"
    fi
    if ! { cmake -S "$consumer" -B "$consumer/build" -DCMAKE_PREFIX_PATH="$t2b_root" &&
      cmake --build "$consumer/build"; } >"$consumer/cmake.log" 2>&1; then
      tail -n 20 "$consumer/cmake.log"
      fail "a program does not build with find_package(text2bitmap)"
    fi
    [ "$failures" -eq 0 ] && echo "packaging: text2bitmap.pc and find_package(text2bitmap $version) build a program"
  fi
  echo "packaging: staged install of $build:"
  (cd "$stage" && find . -type f | sort | sed 's|^\./|  /|')
fi

# The README's device commands. Each block lies between the lines
# "<!-- device-commands: NAME -->" and "<!-- end device-commands: NAME -->",
# indented as code; it runs in a copy of the tracked files (changes not yet
# committed included) and must install under rootfs/.
readme_commands() {
  sed -n "/^<!-- device-commands: $1 -->\$/,/^<!-- end device-commands: $1 -->\$/p" README.md | sed -n 's/^    //p'
}
# $1: block name, $2: the ELF machine its daemon must be built for.
check_readme_commands() {
  local name=$1 want=$2 copy="$work/readme-$1" commands
  commands=$(readme_commands "$name")
  [ -n "$commands" ] || { fail "README.md has no device-commands block '$name'"; return 0; }
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | tar --null -T - -cf - | tar -xf - -C "$copy"
  # A repository of its own, as a clone is (the checks of make device list
  # the sources with git).
  if ! { git -C "$copy" init -q && git -C "$copy" add -A &&
    git -C "$copy" -c user.name=check -c user.email=check@localhost commit -qm "the checkout's files"; }; then
    fail "the copy of the checkout cannot be made a repository"
  fi
  echo "packaging: README device commands '$name' in a copy of the checkout:"
  while IFS= read -r line; do echo "  \$ $line"; done <<<"$commands"
  local log="$work/readme-$name.log" start=$SECONDS
  if ! (cd "$copy" && CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) bash -euo pipefail -c "$commands") >"$log" 2>&1; then
    tail -n 30 "$log"
    fail "the README's device commands '$name' failed"
    return 0
  fi
  local daemon="$copy/rootfs/usr/sbin/stampel"
  [ -f "$daemon" ] || { fail "README '$name': no rootfs/usr/sbin/stampel"; return 0; }
  local got
  got=$(readelf -h "$daemon" | sed -n 's/^ *Machine: *//p')
  [ "$got" = "$want" ] || fail "README '$name': the daemon is built for '$got', not '$want'"
  if readelf -S "$daemon" | grep -Eq '\.(symtab|debug_info)'; then fail "README '$name': the installed daemon is not stripped"; fi
  [ -x "$copy/rootfs/etc/init.d/S95stampel" ] || fail "README '$name': no rootfs/etc/init.d/S95stampel"
  local cache
  cache=$(grep -l '^STAMPEL_PLATFORM:' "$copy"/build*/CMakeCache.txt | head -n 1)
  grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$cache" || fail "README '$name': the build is not a Release build"
  if [ -n "$(find "$(dirname "$cache")/bin" -name 'stampel_*_tests' 2>/dev/null)" ]; then
    fail "README '$name': the device build built tests"
  fi
  # Only what the camera runs: the tools, the library and its header stay on
  # the build machine (stampel-set, which other programs on the camera run,
  # and its page go with the daemon).
  local extra
  extra=$(cd "$copy/rootfs" && find . \( -name 'stampel-*' -o -name 'libtext2bitmap*' -o -name 'text2bitmap*' \) \
    ! -name stampel-set ! -name stampel-set.1 |
    sed 's|^\./|/|' | head -n 5)
  [ -z "$extra" ] || fail "README '$name': the camera's tree holds files of the build machine: $extra"
  echo "packaging: README '$name': $((SECONDS - start)) s, daemon for $got, $(stat -c %s "$daemon") bytes stripped"
  # make device afterwards in the same copy reuses build-device, which the
  # native commands configured for /usr; its checks must pass all the same
  # (without running the README's commands once more).
  if [ "$name" = native ]; then
    start=$SECONDS
    if ! (cd "$copy" && STAMPEL_CHECK_README=0 make device JOBS="$(nproc)") >"$work/readme-then-device.log" 2>&1; then
      grep '^packaging: ' "$work/readme-then-device.log" | tail -n 20
      tail -n 10 "$work/readme-then-device.log"
      fail "make device fails after the README's native commands"
    else
      echo "packaging: make device after the README's native commands passes ($((SECONDS - start)) s)"
    fi
  fi
}
if [ "${STAMPEL_CHECK_README:-1}" = 0 ]; then
  echo "packaging: STAMPEL_CHECK_README=0: the README's device commands not run"
else
  native=$(readelf -h /proc/self/exe | sed -n 's/^ *Machine: *//p')
  if ! command -v make >/dev/null; then
    echo "packaging: make is not installed; the README's native install not run"
  else
    check_readme_commands native "$native"
  fi
  if ! command -v arm-linux-gnueabihf-g++ >/dev/null ||
    [ ! -f /usr/lib/arm-linux-gnueabihf/pkgconfig/freetype2.pc ]; then
    echo "packaging: no arm-linux-gnueabihf compiler or armhf FreeType (make cross-armhf installs them);" \
      "the README's cross build not run"
  else
    check_readme_commands cross ARM
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "packaging: $failures check(s) failed"
  exit 1
fi
echo "packaging: all checks passed"
