// SPDX-License-Identifier: MIT
//
// The day this daemon was built, as the build put it in (one small file,
// so that a new day rebuilds nothing else).
#pragma once

#include <cstdint>

// Seconds since the epoch of 00:00 UTC on the day the daemon was built.
int64_t build_day_seconds();
