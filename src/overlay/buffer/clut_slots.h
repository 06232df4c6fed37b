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
// and otherwise in one of the slots no area owns (10 to 15); after those, in
// a slot holding the same bytes or in any free one (but area 0's and the
// text table's).
//
// A slot that an area shows is never overwritten while it does. When all
// sixteen are taken, the picture is drawn through a table already in place:
// each of its pixel values becomes the entry of that table nearest in
// colour, measured as the squared distance in Y, Cb and Cr, see-through
// values going only to see-through entries and opaque ones only to opaque
// entries. The table chosen is the one that gives the picture's pixels the
// smallest sum of distances, and the area becomes one of its users, so it
// stays in the buffer while the area shows it. One line names the picture.
#pragma once

#include <cstdint>

#include "platform/driver_records.h"

// Where an area's table went and how its pixels are to be rewritten.
struct ClutPlacement {
    int slot;           // 0 to 15
    uint32_t offset;    // of the slot in the buffer
    bool remapped;      // the slot holds another picture's table
    uint8_t map[256];   // pixel value -> entry of that table (identity unless remapped)
    int worst_error;    // largest squared YCbCr distance of a value the block uses
};

// Returned by bitmap_clut_offset for an area that has no colour table slot.
constexpr uint32_t kNoClutSlot = 0xFFFFFFFFu;

// The colour-table offset that area `area` owns: 0 for area 0, (area - 2) x
// 1024 for areas 3 to 11 but 8192 for area 8; kNoClutSlot for areas 1 and 2
// (whose rule would point past the region) and numbers outside 0 to 11.
uint32_t bitmap_clut_offset(int area);

// Puts the 256 entries `clut` of area `area` of stream `stream` into a slot
// as described above, and counts the area as one of the slot's users.
// `uses` counts each pixel value in the area's block (the remap is chosen
// for those); `path` names the picture in the line said on a remap. The
// caller has given up the area's earlier slot, if any. When the result is
// remapped, the caller rewrites every byte b of its block as map[b].
ClutPlacement place_bitmap_clut(int stream, int area, const ClutEntry (&clut)[256], const uint32_t (&uses)[256],
                                const char* path);

// Area `area` of stream `stream` no longer shows the table in `slot`: once
// no area does, the slot may be reused.
void give_up_clut_slot(int slot, int stream, int area);

// Forgets every slot's users (the tables' bytes stay in the buffer).
void clut_slots_reset();
