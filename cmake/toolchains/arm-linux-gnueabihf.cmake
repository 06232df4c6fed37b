# SPDX-License-Identifier: MIT
#
# 32-bit ARM (hard-float), the common camera SoC userland.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
# Needs g++-arm-linux-gnueabihf, qemu-user and, after
# `dpkg --add-architecture armhf`, libfreetype-dev:armhf libpng-dev:armhf
# libgtest-dev:armhf libstdc++6:armhf (scripts/cross.sh installs them).
set(STAMPEL_TRIPLE arm-linux-gnueabihf)
set(STAMPEL_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
# GCC notes where its argument passing differs from GCC before 7.1; every
# object here comes from one newer compiler, so the note says nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
