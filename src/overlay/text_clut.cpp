// SPDX-License-Identifier: MIT

#include "overlay/text_clut.h"

#include "core/settings.h"
#include "overlay/overlay_buffer.h"
#include "overlay/yuv.h"

namespace {

// Set once the table has been written; it is never rebuilt while the daemon runs.
bool string_clut_built = false;

}  // namespace

int build_string_clut(int /*stream*/, int /*area*/, const uint8_t color[3], uint8_t background,
                      uint32_t* clut_offset) {
    if (!string_clut_built) {
        const Ycbcr c = rgb_to_ycbcr(color[0], color[1], color[2]);
        ClutEntry* clut = reinterpret_cast<ClutEntry*>(overlay_buffer + kTextClutOffset);
        for (int i = 0; i < 256; ++i) {
            clut[i] = ClutEntry{c.cr, c.cb, c.y, static_cast<uint8_t>(i)};
        }
        clut[background].alpha = 0;
        string_clut_built = true;
    }
    *clut_offset = kTextClutOffset;
    return 0;
}

bool text_clut_built() { return string_clut_built; }

void text_clut_reset() { string_clut_built = false; }
