#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Cross build for an ARM camera board, tested under emulation:
#
#   scripts/cross.sh armhf|aarch64
#
# Installs the cross compiler, qemu-user and the target's FreeType, libpng
# and GoogleTest from Debian's multiarch packages when they are missing,
# builds the simulator backend for the target and runs the whole test suite
# under qemu-user, then builds the device backend for the target and checks
# its staged install and the packaging.
#
# Environment: BUILD (folder prefix, default "build": build-armhf and
# build-armhf-device), JOBS, BUILD_TYPE (of the tested simulator build,
# default RelWithDebInfo), DEVICE_BUILD_TYPE (of the device build, which is
# what goes onto a camera: default Release),
# BUILD_TESTING (OFF: build only, no test run), CMAKE_FLAGS (more -D options).
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-}
case "$target" in
  armhf) triple=arm-linux-gnueabihf; arch=armhf; machine=ARM ;;
  aarch64) triple=aarch64-linux-gnu; arch=arm64; machine=AArch64 ;;
  *) echo "Usage: $0 armhf|aarch64" >&2; exit 2 ;;
esac
build=${BUILD:-build}-$target
jobs=${JOBS:-$(nproc)}
build_type=${BUILD_TYPE:-RelWithDebInfo}
device_build_type=${DEVICE_BUILD_TYPE:-Release}
testing=${BUILD_TESTING:-ON}
read -r -a extra_flags <<<"${CMAKE_FLAGS:-}"
toolchain=$PWD/cmake/toolchains/$triple.cmake

step_start=$SECONDS
step() {
  echo "== $target: $* (after $((SECONDS - step_start)) s)"
}

# The target's libraries come from Debian's multiarch packages of the
# foreign architecture; libstdc++6 is the one the emulated programs load
# (see cmake/toolchains/qemu-$triple).
step "packages"
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The $arch architecture is not enabled. As root: dpkg --add-architecture $arch"
    exit 1
  fi
  dpkg --add-architecture "$arch"
fi
# nlohmann-json3-dev is header-only and of no architecture: the build
# machine's package serves the target's tests and stampel-snapshot.
bash scripts/install-deps.sh cmake pkg-config nlohmann-json3-dev fonts-dejavu-core fonts-dejavu-extra shellcheck rsync python3 qemu-user \
  "g++-$triple" "libfreetype-dev:$arch" "libpng-dev:$arch" "libgtest-dev:$arch" "libstdc++6:$arch"

step "simulator backend: configure and build in $build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE="$build_type" \
  -DSTAMPEL_BENCH=OFF -DBUILD_TESTING="$testing" "${extra_flags[@]}"
cmake --build "$build" -j "$jobs"

if [ "$testing" != OFF ]; then
  step "every test under qemu-user"
  (cd "$build" && ctest --output-on-failure -j "$jobs")
fi

step "device backend: configure and build in $build-device"
cmake -S . -B "$build-device" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE="$device_build_type" \
  -DSTAMPEL_PLATFORM=device -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF "${extra_flags[@]}"
cmake --build "$build-device" -j "$jobs"

step "staged install and packaging"
packaging/check.sh "$build-device" "$machine"
step "done"
