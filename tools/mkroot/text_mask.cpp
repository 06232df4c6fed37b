// SPDX-License-Identifier: MIT

#include "text_mask.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include FT_OUTLINE_H

#include "cli.h"
#include "font_file.h"

// Each pointer starts null, so a holder that was never opened releases nothing; the face is done
// before the library that made it.
FontFace::~FontFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
}

int open_font_face(const char* path, FontFace* font) { return open_font_file(path, &font->library, &font->face); }

namespace {

// Renders one character into the glyph slot; returns its advance in 26.6.
int render_char(FT_Face face, char c, const TextStyle& style, FT_Pos* advance) {
    // FreeType takes sizes in 26.6 fixed point (pixels times 64), and at 72 dpi one point is one
    // pixel, so em_x 20.5 gives 1312, i.e. 20.5 pixels per em; the floor of 64 keeps at least one
    // pixel per em for a zero or negative style.
    FT_F26Dot6 w = std::max<FT_F26Dot6>(64, std::lround(style.em_x * 64));
    FT_F26Dot6 h = std::max<FT_F26Dot6>(64, std::lround(style.em_y * 64));
    if (FT_Set_Char_Size(face, w, h, 72, 72) != 0) return -1;
    // The cast keeps bytes above 127 as codes 128 to 255 rather than negative numbers;
    // FT_LOAD_NO_BITMAP loads the outline even where the font has embedded bitmaps, so the
    // emboldening below can apply.
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        return -1;
    FT_GlyphSlot slot = face->glyph;
    // Strength in 26.6: embolden 1.5 pixels gives 96.
    const FT_Pos strength = std::lround(style.embolden * 64);
    if (strength > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Embolden(&slot->outline, strength);
        // Emboldening grows the outline both ways; keep it on the baseline.
        FT_Outline_Translate(&slot->outline, strength / 2, strength / 2);
    }
    // Rendering replaces the outline with an 8-bit anti-aliased bitmap in slot->bitmap; the
    // advance returned next is widened by the strength so thickened letters keep their spacing.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return -1;
    *advance = slot->advance.x + strength;
    return 0;
}

// Walks the text, calling `use(slot, x, y)` with each glyph's top-left pixel
// for a pen at 0 on baseline 0.
template <typename Use>
int walk_text(const FontFace& font, const char* text, const TextStyle& style, Use use) {
    // The pen stays in 26.6 so fractional advances add up without drift; only each glyph's start
    // is rounded, (pen + 32) >> 6, so pen 100 (1.56 px) starts at pixel 2.
    FT_Pos pen = 0;  // 26.6
    for (const char* p = text; *p; ++p) {
        FT_Pos advance = 0;
        // Each render overwrites the one glyph slot, so `use` must take the slot's bitmap before
        // the next character is rendered.
        if (render_char(font.face, *p, style, &advance) != 0) {
            report_failure("cannot draw the text \"%s\": FreeType cannot render '%c'", text, *p);
            return -1;
        }
        const FT_GlyphSlot slot = font.face->glyph;
        // bitmap_top counts upward from the baseline, so it is negated for rows that grow
        // downward.
        use(slot, static_cast<int>((pen + 32) >> 6) + slot->bitmap_left, -slot->bitmap_top);
        pen += advance;
    }
    return 0;
}

}  // namespace

int measure_text(const FontFace& font, const char* text, const TextStyle& style, InkBox* box) {
    // The box starts inverted so the first inked glyph sets all four sides; glyphs with an empty
    // bitmap, such as a space, are skipped and do not widen it.
    InkBox b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int result = walk_text(font, text, style, [&](FT_GlyphSlot slot, int x, int y) {
        if (slot->bitmap.width == 0 || slot->bitmap.rows == 0) return;
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + static_cast<int>(slot->bitmap.width));
        b.bottom = std::max(b.bottom, y + static_cast<int>(slot->bitmap.rows));
    });
    if (result != 0) return -1;
    // When no glyph had ink (empty text or only spaces), left is still INT_MAX, above right, so an
    // all-zero box is returned instead.
    if (b.left > b.right) b = InkBox{0, 0, 0, 0};
    *box = b;
    return 0;
}

int draw_text(const FontFace& font, const char* text, const TextStyle& style, int pen_x, int baseline,
              Mask* mask) {
    // Coverage is added, not replaced, so overlapping glyphs and earlier drawings accumulate,
    // clamped at 1: 0.6 plus 0.7 stays 1.0.
    return walk_text(font, text, style, [&](FT_GlyphSlot slot, int x, int y) {
        const FT_Bitmap& bm = slot->bitmap;
        for (unsigned int r = 0; r < bm.rows; ++r) {
            const int my = baseline + y + static_cast<int>(r);
            if (my < 0 || my >= mask->height) continue;
            // The row offset is computed as a signed long, so a pitch of either sign multiplies
            // correctly.
            const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
            for (unsigned int c = 0; c < bm.width; ++c) {
                const int mx = pen_x + x + static_cast<int>(c);
                if (mx < 0 || mx >= mask->width) continue;
                // The mask is row-major, width entries a row; both indices were checked against
                // the mask just above.
                float& cov = mask->coverage[static_cast<size_t>(my) * mask->width + mx];
                cov = std::min(1.0f, cov + src[c] / 255.0f);
            }
        }
    });
}
