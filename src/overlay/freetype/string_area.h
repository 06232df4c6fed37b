// SPDX-License-Identifier: MIT
//
// Text areas of the FreeType mode: a text item rendered afresh on every pass,
// character by character through the text-to-bitmap library, into a block
// the size of its aligned box, and copied into one area of a stream.
#pragma once

#include <cstdint>
#include <vector>

#include "core/settings.h"

// The box a text is rendered into, in stream pixels.
struct TextBox {
    uint16_t x;
    uint16_t y;
    uint16_t w;
    uint16_t h;
};

// Renders `item`'s text into a new block of `box.w` x `box.h` bytes, both
// first aligned in place (the width to the 32-byte row pitch, the height to a
// multiple of 4). The block is pre-filled with the background pixel value
// and lines are `font_size` x 3 / 2 rows apart; a line is started once the
// pen has passed the right edge, and the characters that would need a line
// below the box are dropped.
//
// On success returns 0 with the rows in `*block` (rows of `box.w` bytes) and
// the item's `bitmap` describing them. The block has at least `box.h` rows;
// it has more (never part of the area) when one line is taller than the box,
// so that the first line always has room. Returns -1 after its message, or
// kAreaRefusedBefore, silently, when the font was refused before and its file
// has not changed since.
int text_string_convert(TextItem* item, TextBox& box, std::vector<uint8_t>* block);

// Renders `item` and puts it into area `area` of stream `stream`: its pixel
// rows at `destination` (the caller's running position in the stream's data
// slot), its area entry in the stream's record, shown through the shared text
// colour table. Reports the area's byte size in `*size`.
//
// `room` is what is left of the stream's budget in this pass: an area larger
// than that is not written at all, `*size` receives its size and the result
// is kAreaOverBudget (overlay/area_result.h).
// Returns 0, or -1 after its messages (kAreaRefusedBefore, silently, for a
// font refused before and unchanged since) with nothing written and `*size`
// not set.
int insert_string_ovlerylay_new_cpio(int stream, int area, TextItem* item, uint8_t* destination,
                                     uint32_t* size, uint32_t room);

// When the file of the font in force changed since it was put in force,
// starts the library afresh so that the next text opens it again, and
// returns true (every text must then be rendered afresh). One look at the
// file; called once per pass.
bool check_font_file();

// Forgets the font in force, the fonts refused and that the locale was taken
// from the environment, as at process start (the library is stopped or
// started again with it).
void string_area_reset();
