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
// stream `stream_width` wide is moved left onto it, with a warning on every
// pass (only when it is first moved there with a quiet `log_level`). Returns 0
// with the area's size in `*size`, -1 after its messages, or kAreaOverBudget
// (nothing written, `*size` set) when the area does not fit in `room`.
int insert_string_ovlerylay_cpio_same_fastosd(int stream, int area, uint8_t* destination, const TextView& item,
                                              const FontResource& set, int res_index, const TextLook& look,
                                              uint32_t stream_width, uint32_t* size, uint32_t room,
                                              LogLevel log_level = LogLevel::kNormal);

// The block a text's area takes: what the composer above decides, without a
// byte written or a line said.
struct GlyphTextExtent {
    uint32_t rows;
    uint64_t row_length;  // bytes a row, rounded up to 32
    uint64_t size;        // rows x row_length: what the stream's budget gives it
    uint64_t width;       // the pixels shown, rounded up to 4
    bool fits_record;     // row length and rows within the record's fields
};

// Lays text `item` out from glyph set `set` of resolution `res_index` as the
// composer does. Returns -1 with `*extent` set, or the index of the first
// character the set lacks.
int glyph_text_extent(const TextView& item, const FontResource& set, int res_index, GlyphTextExtent* extent);

// Whether an area `width` pixels wide at `x` passes the right edge of a
// stream `stream_width` wide: the composer then moves it left onto the edge,
// with a warning on every pass that draws it there.
bool passes_right_edge(int32_t x, uint64_t width, uint32_t stream_width);
