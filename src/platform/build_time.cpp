// SPDX-License-Identifier: MIT

#include "platform/build_time.h"

// STAMPEL_BUILD_DAY comes from the build; only this file uses it.
int64_t build_day_seconds() { return STAMPEL_BUILD_DAY; }
