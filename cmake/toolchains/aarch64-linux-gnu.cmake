# SPDX-License-Identifier: MIT
#
# 64-bit ARM.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
# Needs g++-aarch64-linux-gnu, qemu-user and, after
# `dpkg --add-architecture arm64`, libfreetype-dev:arm64 libpng-dev:arm64
# libgtest-dev:arm64 libstdc++6:arm64 (scripts/cross.sh installs them).
set(STAMPEL_TRIPLE aarch64-linux-gnu)
set(STAMPEL_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
