// SPDX-License-Identifier: MIT
//
// Text areas of the FreeType mode: a text rendered character by character
// through the text-to-bitmap library into a block the size of its aligned
// box, and copied into one area of a stream. Only what changed since the
// stream's last pass is rendered and copied again.
#pragma once

#include <cstdint>

#include "core/stream_view.h"

// The box a text is rendered into, in stream pixels.
struct TextBox {
    uint16_t x;
    uint16_t y;
    uint16_t w;
    uint16_t h;
};

// The font every text of the FreeType mode is rendered from.
struct FreeTypeFont {
    const char* path;        // as the camera knows it
    uint8_t outline_width;   // pixels; 0: no outline
};

// Renders text `item` (its unit after it) from `font` at the item's font size
// into a block of its box (the width aligned to the 32-byte row pitch, the
// height to a multiple of 4) pre-filled with the background pixel value,
// lines `font_size` x 3 / 2 rows apart: a line is started once the pen has
// passed the right edge, and the characters that would need a line below the
// box are dropped. The block goes into area `area` of stream `stream`: its
// pixel rows at `destination` (the caller's running position in the stream's
// data slot), its area entry in the stream's record, shown through the
// shared text colour table of `look`. Reports the area's byte size in
// `*size`.
//
// `room` is what is left of the stream's budget in this pass: an area larger
// than that is not written at all, `*size` receives its size and the result
// is kAreaOverBudget (overlay/buffer/area_result.h).
// Returns 0, or -1 after its messages (kAreaRefusedBefore, silently, for a
// font refused before and unchanged since) with nothing written and `*size`
// not set.
int insert_string_ovlerylay_new_cpio(int stream, int area, const TextView& item, const FreeTypeFont& font,
                                     const TextLook& look, uint8_t* destination, uint32_t* size, uint32_t room);

// What the composer above would make of text `item` in `font`, without a
// byte written: `*width` receives where the ink of the text and its unit
// ends on one line, `*box_width` the width of its box as the area is aligned. A
// text wider than its box goes on below it, where the box has room, and is
// cut otherwise. Returns 0, -1 for a text that is no UTF-8, or the result of
// text_set_font when the font cannot be put in force (-1 after its message).
int freetype_text_extent(const TextView& item, const FreeTypeFont& font, int32_t* width, int32_t* box_width);
