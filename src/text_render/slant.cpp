// SPDX-License-Identifier: MIT
//
// Slanted text: a shear set on the face before a glyph is loaded.
#include "text2bitmap_internal.h"

int32_t slant_shear(int32_t italic_percent) {
    // Computed in 64 bits so that absurd percentages cannot overflow; the
    // quotient truncates towards zero.
    return static_cast<int32_t>(static_cast<int64_t>(italic_percent) * 0x10000 / 100);
}

void set_slant(FT_Face face, int32_t italic_percent) {
    // x becomes x + y * italic_percent / 100: positive values lean the top right.
    FT_Matrix shear;
    shear.xx = 0x10000;
    shear.xy = slant_shear(italic_percent);
    shear.yx = 0;
    shear.yy = 0x10000;
    FT_Set_Transform(face, &shear, nullptr);
}

void apply_slant(int32_t italic_percent) {
    Text2BitmapState& s = g_text2bitmap;
    int32_t shear = slant_shear(italic_percent);
    // The same shear again would change nothing on the face; a cached glyph
    // is then converted without any call into FreeType.
    if (shear == s.shear) return;
    set_slant(s.face, italic_percent);
    s.shear = shear;
}
