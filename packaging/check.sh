#!/usr/bin/env bash
# Checks what can be checked here of the packaging: the init script (linted
# by shellcheck), the Buildroot package's variables and init hook (run by a
# stand-in for Buildroot's make infrastructure), that Buildroot and Yocto pass
# the same CMake options and that each is one the project knows, and, given a
# configured build folder, that a staged install holds what the packages
# ship.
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
trap 'rm -rf "$work"' EXIT

# The init script and its defaults.
if command -v shellcheck >/dev/null; then
  shellcheck packaging/init/S95stampel packaging/init/stampel.default || fail "shellcheck found faults"
else
  echo "packaging: shellcheck is not installed; init script not linted"
fi
sh -n packaging/init/S95stampel || fail "S95stampel does not parse"

# Buildroot: evaluate stampel.mk the way Buildroot's package infrastructure
# does, print its variables and run its init hook into a scratch target.
cat > "$work/br.mk" <<'MK'
BR2_EXTERNAL_STAMPEL_PATH := $(CURDIR)/packaging/buildroot
INSTALL := install
TARGET_DIR := $(WORK)/target
@D := $(CURDIR)
cmake-package :=
include packaging/buildroot/stampel/stampel.mk
show:
	@echo "SITE=$(abspath $(STAMPEL_SITE))"
	@echo "SITE_METHOD=$(STAMPEL_SITE_METHOD)"
	@echo "DEPENDENCIES=$(STAMPEL_DEPENDENCIES)"
	@echo "CONF_OPTS=$(strip $(STAMPEL_CONF_OPTS))"
	@echo "POST_INSTALL_TARGET_HOOKS=$(STAMPEL_POST_INSTALL_TARGET_HOOKS)"
init:
	$(STAMPEL_INSTALL_INIT_SYSV)
MK
br=$(make -s -f "$work/br.mk" WORK="$work" show)
while IFS= read -r line; do echo "buildroot: $line"; done <<<"$br"
make -s -f "$work/br.mk" WORK="$work" init
[ -x "$work/target/etc/init.d/S95stampel" ] || fail "Buildroot's init hook installs no executable etc/init.d/S95stampel"
[ -f "$work/target/etc/default/stampel" ] || fail "Buildroot's init hook installs no etc/default/stampel"
grep -qx "SITE=$PWD" <<<"$br" || fail "Buildroot's STAMPEL_SITE is not this checkout"
for dep in freetype libpng; do
  grep -q "^DEPENDENCIES=.*\b$dep\b" <<<"$br" || fail "stampel.mk does not depend on $dep"
  grep -qi "select BR2_PACKAGE_$dep\$" packaging/buildroot/stampel/Config.in ||
    fail "Config.in does not select BR2_PACKAGE_${dep^^}"
done
br_opts=$(sed -n 's/^CONF_OPTS=//p' <<<"$br" | tr ' ' '\n' | sort)

# Yocto: the same CMake options, and the init script update-rc.d names.
yocto=packaging/yocto/stampel_1.0.bb
yocto_opts=$(sed -n 's/^EXTRA_OECMAKE = "\(.*\)"$/\1/p' "$yocto" | tr ' ' '\n' | sort)
[ "$br_opts" = "$yocto_opts" ] || fail "Buildroot and Yocto pass different CMake options"
grep -q '^inherit cmake pkgconfig update-rc.d$' "$yocto" || fail "the Yocto recipe lacks its classes"
grep -q '^DEPENDS = "freetype libpng"$' "$yocto" || fail "the Yocto recipe's DEPENDS changed"
init_name=$(sed -n 's/^INITSCRIPT_NAME = "\(.*\)"$/\1/p' "$yocto")
grep -q "init.d/$init_name\$" "$yocto" || fail "the Yocto recipe installs no init.d/$init_name"

# Every option either package sets must be one the project defines.
for opt in $br_opts; do
  name=${opt#-D}
  name=${name%%=*}
  [ "$name" = BUILD_TESTING ] && continue  # from include(CTest)
  grep -Eq "(option|set)\\(${name}[ )]" CMakeLists.txt || fail "the packages set $name, which CMakeLists.txt does not define"
done

# A staged install: what the packages ship.
if [ -n "$build" ]; then
  stage="$work/stage"
  cmake --install "$build" --prefix "$stage" >/dev/null
  expect=(sbin/stampel lib/libtext2bitmap.a include/text2bitmap.h etc/init.d/S95stampel etc/default/stampel)
  for dir in tools/*/; do
    [ -f "$dir/CMakeLists.txt" ] && expect+=("bin/stampel-$(basename "$dir")")
  done
  for f in "${expect[@]}"; do
    [ -f "$stage/$f" ] || fail "a staged install lacks $f"
  done
  [ -x "$stage/etc/init.d/S95stampel" ] || fail "the staged init script is not executable"
  if [ -n "$machine" ] && [ -f "$stage/sbin/stampel" ]; then
    got=$(readelf -h "$stage/sbin/stampel" | sed -n 's/^ *Machine: *//p')
    [ "$got" = "$machine" ] || fail "the staged daemon is built for '$got', not '$machine'"
  fi
  echo "packaging: staged install of $build:"
  (cd "$stage" && find . -type f | sort | sed 's|^\./|  |')
fi

if [ "$failures" -ne 0 ]; then
  echo "packaging: $failures check(s) failed"
  exit 1
fi
echo "packaging: all checks passed"
