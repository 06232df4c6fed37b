#include "overlay/text_clut.h"

#include "control/settings.h"
#include "overlay/overlay_buffer.h"
#include "overlay/yuv.h"

int build_string_clut(int /*stream*/, int /*area*/, const uint8_t color[3], uint8_t background,
                      uint32_t* clut_offset) {
    if (!g_read_once.string_clut_built) {
        const Ycbcr c = rgb_to_ycbcr(color[0], color[1], color[2]);
        ClutEntry* clut = reinterpret_cast<ClutEntry*>(overlay_buffer + kTextClutOffset);
        for (int i = 0; i < 256; ++i) {
            clut[i] = ClutEntry{c.cr, c.cb, c.y, static_cast<uint8_t>(i)};
        }
        clut[background].alpha = 0;
        g_read_once.string_clut_built = 1;
    }
    *clut_offset = kTextClutOffset;
    return 0;
}
