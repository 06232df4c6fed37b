# SPDX-License-Identifier: MIT
#
# Shared part of the cross toolchains: Debian's cross compiler for
# STAMPEL_TRIPLE, the target's FreeType, libpng and GoogleTest from Debian's
# multiarch packages (installed as libfreetype-dev:<arch> and so on), and
# qemu-user to run the target's programs on the build machine, so that ctest
# in a cross build runs the whole suite under emulation.
#
# The including file sets STAMPEL_TRIPLE and STAMPEL_PROCESSOR before
# including this one.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${STAMPEL_PROCESSOR})

set(CMAKE_C_COMPILER ${STAMPEL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${STAMPEL_TRIPLE}-g++)

# Multiarch keeps the target's libraries in /usr/lib/<triple> and the C
# library in /usr/<triple>; headers are shared under /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE ${STAMPEL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${STAMPEL_TRIPLE} /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must read the target's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${STAMPEL_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Every target program (test discovery, ctest, and the tests' own child
# processes through STAMPEL_TEST_EMULATOR) runs under qemu-user with the
# target's loader and libraries; nothing relies on the kernel running ARM
# programs by itself. The emulator is the one-word script qemu-<triple>
# beside this file (`qemu-arm -L /` and so on; it says why not the cross
# compiler's own /usr/<triple>): a command of several words would be a CMake
# list, and a list is cut apart when it is handed to a test as an
# environment entry.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-${STAMPEL_TRIPLE})
