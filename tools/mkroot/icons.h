// SPDX-License-Identifier: MIT
//
// The pictures of the resource tree: logo, battery, moon-phase and
// temperature-unit icons, drawn for each stream resolution so that each one
// fits between its place and the next item of the boot loader's layout.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "glyph_set_writer.h"
#include "text_mask.h"

// Sizes of one resolution's pictures. Icons are drawn down to the bottom of
// the text boxes; `*_offset` is the icon's first row counted from the top of
// the boxes, where the glyph cells start.
struct ResolutionArt {
    int res_index;
    int stream_width;
    int stream_height;
    int logo_width, logo_height;
    int battery_width, battery_height, battery_offset;
    int moon_width, moon_height, moon_offset;
    int unit_width, unit_height, unit_offset;
};

extern const ResolutionArt kResolutionArt[4];

// An 8-bit palette picture ready for write_bmp8.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows;  // top row first
    Palette palette;
};

// Battery outline with 0 to 5 bars.
Picture draw_battery(const ResolutionArt& art, const GlyphScale& scale, int level);

// Moon icon number 0 to 29: the moon of lunar day 30 - number (29 is the new
// moon, 15 about full, 0 the last thin crescent before the next new moon).
Picture draw_moon(const ResolutionArt& art, const GlyphScale& scale, int number);

// Lit share of the disc of moon icon `number`, 0 to 1.
double moon_lit_fraction(int number);

// Degree sign and `letter` ('F' or 'C') as a one-colour silhouette in white.
int draw_unit_icon(const ResolutionArt& art, const GlyphScale& scale, const FontFace& font, char letter,
                   Picture* picture);

// The project's logo: a perforated stamp bearing the word "stampel".
int draw_logo(const ResolutionArt& art, const FontFace& font, Picture* picture);
