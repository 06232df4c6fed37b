// SPDX-License-Identifier: MIT
//
// Converting one character into a caller's 8-bit block at a pen position.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text2bitmap_internal.h"

namespace {

// Where a glyph lands in the caller's block: source row i goes to block row
// top + i and source column j to block column x_offset + j. Only source rows
// first_row to end_row - 1 and columns first_col to end_col - 1 land inside
// both the block and the source.
struct Placement {
    uint8_t* buffer;
    int64_t pitch;
    int64_t block_rows;
    int64_t x_offset;
    int64_t top;
    int64_t rows, cols;  // the glyph's box
    int64_t first_row, end_row;
    int64_t first_col, end_col;
};

// Writes a value wherever the source has coverage, checking every pixel of
// the glyph's box against the block: for glyphs rendered for this call alone.
void copy_bytes(const GlyphSource& src, const Placement& p, bool monochrome, uint8_t foreground) {
    for (int64_t i = 0; i < p.rows; ++i) {
        int64_t y = p.top + i;
        if (y < 0 || y >= p.block_rows) continue;
        uint8_t* line = p.buffer + y * p.pitch;
        for (int64_t j = 0; j < p.cols; ++j) {
            int64_t x = p.x_offset + j;
            if (x < 0 || x >= p.pitch) continue;
            uint8_t value = src.at(i, j);
            if (value == 0) continue;
            line[x] = monochrome ? foreground : value;
        }
    }
}

// The same with a cached glyph's runs of nonzero bytes, within the window of
// rows and columns that land in the block: a run is copied (or filled with
// the foreground value) whole, and the bytes between runs, the ones with no
// coverage, are never touched.
void copy_runs(const CachedGlyph& g, const Placement& p, bool monochrome, uint8_t foreground) {
    for (int64_t i = p.first_row; i < p.end_row; ++i) {
        uint8_t* line = p.buffer + (p.top + i) * p.pitch;
        const uint8_t* row = g.pixels + i * g.stride;
        for (uint32_t r = g.row_runs[i]; r < g.row_runs[i + 1]; ++r) {
            int64_t begin = std::max<int64_t>(g.runs[2 * r], p.first_col);
            int64_t end = std::min<int64_t>(g.runs[2 * r + 1], p.end_col);
            if (begin >= p.end_col) break;
            if (begin >= end) continue;
            if (monochrome) {
                memset(line + (p.x_offset + begin), foreground, static_cast<size_t>(end - begin));
            } else {
                memcpy(line + (p.x_offset + begin), row + begin, static_cast<size_t>(end - begin));
            }
        }
    }
}

}  // namespace

int text2bitmap_convert_character(int32_t code, uint8_t* buffer, uint32_t buffer_height,
                                  int32_t pitch, int32_t x_offset, BitmapInfo* info) {
    const Text2BitmapState& s = g_text2bitmap;
    if (s.face == nullptr) return -1;
    const FontAttribute& f = s.font;
    if (buffer_height < f.pixel_size) {
        printf("The height of the buffer to be filled with bitmap data is smaller than the font size.\n");
        return -1;
    }
    if (info == nullptr) {
        printf("[text2bitmap_convert_character] NULL pointer!\n");
        return -1;
    }

    // The slant stays on the face for later conversions and masks. A code
    // the character map lacks gives the face's missing-glyph shape.
    if (f.italic_percent != 0) apply_slant(f.italic_percent);
    Glyph glyph;
    if (get_glyph(static_cast<uint32_t>(code), &glyph) != 0) return -1;
    const GlyphMetrics& m = glyph.metrics;
    const GlyphSource& src = glyph.src;
    int32_t rows = src.outlined ? src.rows : m.rows;
    int32_t source_width = src.stride;

    // The height is compared as a signed value, as callers pass it.
    int32_t block_rows = static_cast<int32_t>(buffer_height);
    if (rows > block_rows) {
        printf("Error: converted bitmap height [%d] exceeds the buffer height [%d]\n", rows,
               block_rows);
        return -1;
    }

    // The bitmap starts at the pen itself; the left bearing only shortens the
    // room to the right and lengthens the advance.
    int64_t cols = std::min<int64_t>(static_cast<int64_t>(pitch) - x_offset - m.bearing_x,
                                     std::max(m.width, source_width));

    if (buffer != nullptr && pitch > 0 && source_width > 0 && rows > 0 && cols > 0) {
        int64_t top = static_cast<int64_t>(f.pixel_size) - m.bearing_y;
        // A glyph reaching past the last row (or wholly above the block) is
        // moved up so that its last row is the block's last row.
        if (top + rows < 0 || top + rows > block_rows) top = block_rows - rows;
        Placement p;
        p.buffer = buffer;
        p.pitch = pitch;
        p.block_rows = block_rows;
        p.x_offset = x_offset;
        p.top = top;
        p.rows = rows;
        p.cols = cols;
        p.first_row = std::max<int64_t>(0, -top);
        p.end_row = std::min<int64_t>({rows, src.rows, block_rows - top});
        p.first_col = std::max<int64_t>(0, -static_cast<int64_t>(x_offset));
        p.end_col = std::min<int64_t>({cols, source_width, static_cast<int64_t>(pitch) - x_offset});
        if (src.pixels != nullptr) {
            const bool monochrome = f.monochrome != 0;
            if (glyph.cached != nullptr) {
                copy_runs(*glyph.cached, p, monochrome, s.pixels.foreground);
            } else {
                copy_bytes(src, p, monochrome, s.pixels.foreground);
            }
        }
    }

    info->ink_width = source_width > 0 && rows > 0 && cols > 0 ? static_cast<int32_t>(std::min<int64_t>(cols, source_width)) : 0;
    info->width = static_cast<int32_t>(std::max<int64_t>(m.bearing_x + cols, m.advance_x));
    info->height = std::max(rows + m.bearing_y, m.advance_v);
    return 0;
}
