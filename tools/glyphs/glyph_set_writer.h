// SPDX-License-Identifier: MIT
//
// Renders the daemon's pre-rendered glyph sets from a TrueType font: for each
// of the four stream resolutions a glyph index "<N>_f_i.bin" and a glyph
// memory "<N>_f_m.bin" (N = 3, 2, 1, 4 for 1920x1080, 1280x720, 848x480,
// 2496x1872), in the format that overlay/glyph_sets.h reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "overlay/fastosd/glyph_sets.h"

// The characters of every set, in index order. The first one, "0", gives
// the set's cell size.
extern const char kGlyphSetCharacters[];

// Cell width and height of resolution index 0 to 3: 16x48 for the two large
// resolutions, 12x24 for the two small ones.
struct GlyphCell {
    uint32_t width;
    uint32_t height;
};
GlyphCell glyph_cell(int res_index);

// How a set's glyphs are scaled and placed in their cell: pixels per em
// across and down, the baseline row and the top row of the digits. Other
// drawings (the temperature-unit icons) use it to match the texts.
struct GlyphScale {
    double em_x;
    double em_y;
    uint32_t baseline;
    uint32_t digit_top;
};
// Returns 0 with the scale of `res_index` for the font at `font_path`, or -1
// after a message on standard error.
int glyph_set_scale(const char* font_path, int res_index, GlyphScale* scale);

// Renders the set of `res_index` from the font at `font_path`. Returns 0, or
// -1 after a message on standard error.
int render_glyph_set(const char* font_path, int res_index, GlyphSetImage* set);

// Renders all four sets and only then writes them into `out_dir`, which is
// made when missing (but not its parent). Returns 0, or -1 after a message
// on standard error.
int write_glyph_sets(const char* font_path, const char* out_dir);

// Small file helpers shared with the resource tree tool; both print their
// own message on standard error and return 0 or -1. make_directories makes
// every missing folder of `dir`: only for folders inside an output folder.
int make_directories(const std::string& dir);
int write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
