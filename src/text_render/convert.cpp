// Converting one character into a caller's 8-bit block at a pen position.
#include <algorithm>
#include <cstdio>

#include "text2bitmap_internal.h"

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

    // A code the character map lacks gives index 0: the face's missing-glyph
    // shape is drawn.
    FT_UInt index = FT_Get_Char_Index(s.face, static_cast<FT_ULong>(static_cast<uint32_t>(code)));
    if (f.italic_percent != 0) set_slant(s.face, f.italic_percent);
    if (load_styled_glyph(index) != 0) return -1;

    const FT_Glyph_Metrics& m = s.face->glyph->metrics;
    int32_t rows = pixels_from_26_6(m.height);
    int32_t metric_width = pixels_from_26_6(m.width);
    int32_t bearing_x = pixels_from_26_6(m.horiBearingX);
    int32_t bearing_y = pixels_from_26_6(m.horiBearingY);
    int32_t advance_x = pixels_from_26_6(m.horiAdvance);
    int32_t advance_v = pixels_from_26_6(m.vertAdvance);

    GlyphSource src = render_glyph_source();
    if (src.outlined) rows = src.rows;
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
    int64_t cols = std::min<int64_t>(static_cast<int64_t>(pitch) - x_offset - bearing_x,
                                     std::max(metric_width, source_width));

    if (buffer != nullptr && pitch > 0 && source_width > 0 && rows > 0 && cols > 0) {
        int64_t top = static_cast<int64_t>(f.pixel_size) - bearing_y;
        // A glyph reaching past the last row (or wholly above the block) is
        // moved up so that its last row is the block's last row.
        if (top + rows < 0 || top + rows > block_rows) top = block_rows - rows;
        for (int64_t i = 0; i < rows; ++i) {
            int64_t y = top + i;
            if (y < 0 || y >= block_rows) continue;
            uint8_t* line = buffer + y * static_cast<int64_t>(pitch);
            for (int64_t j = 0; j < cols; ++j) {
                int64_t x = static_cast<int64_t>(x_offset) + j;
                if (x < 0 || x >= pitch) continue;
                uint8_t value = src.at(i, j);
                if (value == 0) continue;
                line[x] = f.monochrome != 0 ? s.pixels.foreground : value;
            }
        }
    }

    info->width = static_cast<int32_t>(std::max<int64_t>(bearing_x + cols, advance_x));
    info->height = std::max(rows + bearing_y, advance_v);
    return 0;
}
