// SPDX-License-Identifier: MIT
//
// Loading one glyph with the current attributes and rendering the pixels
// that conversions and masks copy from.
#include <cstdio>

#include "text2bitmap_internal.h"

namespace {

void clear(bool* flag) {
    if (flag != nullptr) *flag = false;
}

}  // namespace

int load_styled_glyph(FT_UInt glyph_index, bool* repeatable) {
    Text2BitmapState& s = g_text2bitmap;
    ++s.glyphs_loaded;
    // Outlines only: a font's embedded bitmaps would ignore the effects.
    if (FT_Load_Glyph(s.face, glyph_index, FT_LOAD_NO_BITMAP) != 0) {
        printf("Load Glyph error!\n");
        return -1;
    }
    const FontAttribute& f = s.font;
    if (f.bold_vertical != 0 || f.bold_horizontal != 0) {
        int32_t x_strength = static_cast<int32_t>(static_cast<int64_t>(f.pixel_size) * f.bold_horizontal);
        int32_t y_strength = static_cast<int32_t>(static_cast<int64_t>(f.pixel_size) * f.bold_vertical);
        // A glyph that cannot be emboldened is drawn as it is.
        if ((x_strength != 0 || y_strength != 0) &&
            embolden_glyph(s.face->glyph, x_strength, y_strength) != 0) {
            clear(repeatable);
        }
    }
    return 0;
}

GlyphSource render_glyph_source(bool* repeatable) {
    const Text2BitmapState& s = g_text2bitmap;
    FT_GlyphSlot slot = s.face->glyph;
    GlyphSource src;
    if (s.font.monochrome == 0 && s.font.outline_strength != 0 &&
        slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        int32_t width = 0;
        int32_t rows = 0;
        src.owned = render_outlined_glyph(s.font.outline_strength, &width, &rows, repeatable);
        if (src.owned) {
            src.pixels = src.owned.get();
            src.stride = width;
            src.rows = rows;
            src.outlined = true;
        }
        return src;
    }
    // A refused rendering leaves no pixels to copy (the slot's bitmap may
    // then hold a size but no buffer).
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        clear(repeatable);
        return src;
    }
    if (slot->bitmap.buffer == nullptr) return src;
    src.pixels = slot->bitmap.buffer;
    src.stride = slot->bitmap.pitch;
    src.rows = static_cast<int32_t>(slot->bitmap.rows);
    return src;
}
