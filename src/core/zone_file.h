// SPDX-License-Identifier: MIT
//
// A zone's rule from its TZif file on the camera (/usr/share/zoneinfo/NAME,
// /etc/localtime): the POSIX TZ string at its end.
#pragma once

#include <cstddef>

// Reads the TZif file `path` (as the daemon knows it) and writes its rule
// into `rule` (`size` bytes). Returns 0; 1 when it holds no rule (no TZif
// file, or one of version 1); or -1 with errno set when it cannot be read
// (EFBIG for a file over 1 MiB).
int read_zone_rule(const char* path, char* rule, size_t size);
