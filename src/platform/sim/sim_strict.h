// SPDX-License-Identifier: MIT
//
// The checks a careful driver makes of an overlay record before it lets the
// encoder read any area: the simulated driver refuses a record that breaks
// one, as such a driver would, so that every run against the simulator
// proves the daemon's records would pass it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sim/sim_driver_config.h"

// Why the overlay record `record` (296 bytes, as the daemon sent it) would be
// refused, written into `why`; null when it passes. A record whose overlay is
// not shown (bit 0 of its `enable` clear) is not looked into. Otherwise its
// stream must be encoding (state 2), and every enabled area must: have pixels
// (width, height and total size not 0); lie inside the frame (x + width and
// y + height at most the stream's width and height); have a width at most its
// pitch and a total size of pitch x height; start on a multiple of 32 bytes;
// lie inside the buffer and inside one data slot (the eight equal parts after
// the 16 KiB of colour tables), the same for every area of the record; have
// its colour table inside the colour-table region; and share no byte with
// another enabled area.
const char* sim_strict_fault(const uint8_t* record, const SimDriverConfig& config, char* why, size_t why_size);
