// SPDX-License-Identifier: MIT

#include "overlay/text/text_clut.h"

#include "core/yuv.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

// Set once the table has been written; it is never rebuilt while the daemon runs.
bool string_clut_built = false;

// With an outline the text is opaque: the border's pixels (the outline value)
// show the outline colour, and a body pixel's coverage mixes the text colour
// into the outline colour it lies on, so that the body's edge blends into the
// border instead of letting the scene through between them.
void write_outlined_table(ClutEntry* clut, const uint8_t color[3], const uint8_t outline[3]) {
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>((outline[k] * (255 - i) + color[k] * i + 127) / 255);
        const Ycbcr c = rgb_to_ycbcr(rgb[0], rgb[1], rgb[2]);
        clut[i] = ClutEntry{c.cr, c.cb, c.y, 255};
    }
    const uint8_t border = kTextPixels.outline;
    const Ycbcr o = rgb_to_ycbcr(outline[0], outline[1], outline[2]);
    clut[border] = ClutEntry{o.cr, o.cb, o.y, 255};
    clut[0].alpha = 0;
}

}  // namespace

int build_string_clut(int /*stream*/, int /*area*/, const TextLook& look, uint8_t background, uint32_t* clut_offset) {
    if (!string_clut_built) {
        const uint8_t* color = look.color;
        const Ycbcr c = rgb_to_ycbcr(color[0], color[1], color[2]);
        ClutEntry* clut = reinterpret_cast<ClutEntry*>(overlay_buffer + kTextClutOffset);
        if (look.outlined) {
            // Outlined text exists only in the FreeType mode, whose library
            // writes the outline's pixels with the outline value.
            write_outlined_table(clut, color, look.outline_color);
        } else {
            for (int i = 0; i < 256; ++i) {
                clut[i] = ClutEntry{c.cr, c.cb, c.y, static_cast<uint8_t>(i)};
            }
        }
        clut[background].alpha = 0;
        string_clut_built = true;
    }
    *clut_offset = kTextClutOffset;
    return 0;
}

bool text_clut_built() { return string_clut_built; }

void text_clut_reset() { string_clut_built = false; }
