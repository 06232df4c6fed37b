// SPDX-License-Identifier: MIT
//
// The per-resolution layout of the FreeType mode: font size, box sizes and
// places of the five texts, and the places of the bitmaps.
#pragma once

#include <cstdint>

struct LayoutPoint {
    int32_t x, y;
};

// One text box; for the two temperature readings `x` is the base their
// right-aligned place is computed from.
struct LayoutTextBox {
    int32_t x, y, w;
};

struct ResolutionLayout {
    uint32_t width, height;
    uint8_t font_size;        // of every text item
    int32_t text_height;      // box height of every text item
    LayoutTextBox texts[5];   // indexed by text slot
    int32_t digit_step;       // temperature readings: one character's width
    int32_t minus_shift;      // temperature readings: extra shift of a reading with a minus sign
    LayoutPoint logo, battery, moon, icon02, icon01;
};

// The layout of a stream of `width` x `height`, or null for a size the mode
// does not support.
const ResolutionLayout* freetype_layout_for(uint32_t width, uint32_t height);

// Writes the font size and the box width and height of every text item.
void apply_freetype_text_sizes(const ResolutionLayout& layout);

// Writes the places of the text items (the readings right-aligned on their
// base from the length of their texts, so the texts must be refreshed first),
// the places of the bitmap items, and the logo and unit-icon paths under
// `resource_dir`.
void apply_freetype_positions(const ResolutionLayout& layout);
