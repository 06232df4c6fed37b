// SPDX-License-Identifier: MIT
//
// The POSIX TZ string at the end of a zone's TZif file (version 2 and
// later): the rule that a zone follows after its last listed change, which
// is all a camera needs to show today's local time.
#pragma once

#include <cstddef>
#include <cstdint>

// Finds the footer of the TZif file in `data` (`size` bytes) and writes it
// into `out` (`out_size` bytes, terminated). Returns 0, or -1 when the data
// is no TZif file, a version 1 file (which has no footer), has an empty
// footer, or its footer does not fit `out`.
int tzif_footer(const uint8_t* data, size_t size, char* out, size_t out_size);
