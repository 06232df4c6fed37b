// SPDX-License-Identifier: MIT
//
// The colour tables of the bitmap areas in the buffer's colour-table region.
//
// A bitmap in area k has its table in the slot of that area (offset 0 for
// area 0, (k - 2) x 1024 for areas 3 to 11, with area 8 moved to 8192 so that
// it never takes the text table's slot). Every stream draws into the same
// areas, so two streams that show different pictures in one area (streams of
// different sizes, each with its own resolution's icons) would overwrite each
// other's table there. A table is therefore placed where its bytes already
// lie when they are identical (the usual case: the same palette at every
// resolution), in the area's own slot when no other stream uses that slot,
// and otherwise in one of the slots no area owns (10 to 15). Only when all of
// those are taken as well does it overwrite the area's slot, with a warning.
#pragma once

#include <cstdint>

#include "platform/driver_records.h"

// Returned by bitmap_clut_offset for an area that has no colour table slot.
constexpr uint32_t kNoClutSlot = 0xFFFFFFFFu;

// The colour-table offset that area `area` owns: 0 for area 0, (area - 2) x
// 1024 for areas 3 to 11 but 8192 for area 8; kNoClutSlot for areas 1 and 2
// (whose rule would point past the region) and numbers outside 0 to 11.
uint32_t bitmap_clut_offset(int area);

// Puts the 256 entries `clut` of area `area` of stream `stream` into a slot
// as described above and returns the slot's offset in the buffer. The area's
// earlier slot, if any, is given up first.
uint32_t place_bitmap_clut(int stream, int area, const ClutEntry (&clut)[256]);

// The area no longer shows a bitmap: its slot may be reused.
void release_bitmap_clut(int stream, int area);

// Forgets every placement (the tables' bytes stay in the buffer).
void clut_slots_reset();
