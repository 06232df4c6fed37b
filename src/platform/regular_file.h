// SPDX-License-Identifier: MIT
//
// Opening the camera's files so that nothing on disk can hang the daemon: a
// FIFO would block open() and read() for ever, a device could answer
// anything. Every file is opened without blocking and used only when it is a
// regular file; anything else is refused with a line that names the path and
// what it is, said once until it changes.
#pragma once

#include <cstdio>

// fopen(3) of `host_path` (the file as the host sees it) with `mode` ("r",
// "rb", "r+", "rb+", "w", "wb", "a", "ab"), never blocking. Returns null
// with errno set when it cannot be opened, or, after the line naming
// `shown_path` (the path as the daemon knows it), with errno EINVAL when it
// is not a regular file.
FILE* open_regular_file(const char* host_path, const char* shown_path, const char* mode);

// What a file of mode `st_mode` is, for a person ("a FIFO", "a directory").
const char* file_kind(unsigned st_mode);

// Forgets which files were said, as at process start (tests).
void regular_file_reset();
