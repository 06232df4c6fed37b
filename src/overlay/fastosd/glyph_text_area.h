// SPDX-License-Identifier: MIT
//
// Texts of the same-as-fast-OSD mode: copied glyph by glyph from the
// resolution's pre-rendered glyph set into one area of a stream, exactly as
// the boot loader's own display draws them.
#pragma once

#include <cstdint>

#include "core/stream_view.h"
#include "overlay/fastosd/glyph_sets.h"

// Composes text `item` from glyph set `set` of resolution `res_index` into
// area `area` of stream `stream`, its rows at `destination`, shown through the
// text colour table of `look`. Every character is looked up
// first: one missing from the set fails the area with its messages and
// nothing written. The row length is the set's cell width times the number
// of characters ("W" counting twice), rounded up to 32; the area's width is
// the pen's end rounded up to 4; an area that would pass the right edge of a
// stream `stream_width` wide is moved left onto it, with a warning. Returns 0
// with the area's size in `*size`, -1 after its messages, or kAreaOverBudget
// (nothing written, `*size` set) when the area does not fit in `room`.
int insert_string_ovlerylay_cpio_same_fastosd(int stream, int area, uint8_t* destination, const TextView& item,
                                              const FontResource& set, int res_index, const TextLook& look,
                                              uint32_t stream_width, uint32_t* size, uint32_t room);
