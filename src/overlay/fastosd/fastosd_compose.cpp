// SPDX-License-Identifier: MIT

#include "overlay/fastosd/fastosd_compose.h"

#include <cstdio>

#include "core/settings.h"
#include "core/stamp_config.h"
#include "overlay/buffer/area_result.h"
#include "overlay/pictures/bitmap_area.h"
#include "overlay/pictures/box_area.h"
#include "overlay/fastosd/glyph_text_area.h"
#include "overlay/buffer/left_out.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/buffer/slot_cursor.h"

namespace {

constexpr int kFirstTextArea = 7;

// What the pictures of each stream leave free for its texts, learnt from a
// pass whose texts did not fit after the pictures, for the stream's width.
struct PictureReserve {
    uint32_t stream_width;
    uint32_t bytes;
};
PictureReserve reserves[kStreamCount];

// One try at the stream's areas with the pictures kept out of the last
// `reserve` bytes of its budget. Returns false when a text did not fit.
bool compose_areas(int stream, uint32_t stream_width, uint32_t reserve, SlotCursor* cursor) {
    *cursor = start_slot_cursor(stream, stream + kFastOsdFirstDataSlot, reserve);
    begin_left_out_try(stream);
    for (int area = 0; area <= kBmpIcon01; area++) {
        // Switched off in the configuration. The logo is still drawn, and
        // hidden afterwards: the background boxes are shown through its
        // colour table.
        if (area != kBmpLogo && !bmp_slot_shown(area)) continue;
        BmpItem* item = &g_settings.bmp_items[area];
        uint32_t size = 0;
        const uint32_t room = room_for_picture(*cursor);
        const int result =
            (area == kBmpBox1 || area == kBmpBox2)
                ? insert_bmp_ovlerylay_cpio_fill_bg(stream, area, cursor->position, item, &size, room)
                : insert_bmp_ovlerylay_cpio(stream, area, cursor->position, item, &size, room);
        if (result == -1)
            printf("Insert bmp overlay failed, bmp_path:%s pos(%d, %d)\n", item->path, item->x, item->y);
        book_area(cursor, area, result, size, false);
    }
    for (int slot = 0; slot < kTextItemCount; slot++) {
        if (!text_slot_shown(slot)) continue;
        const int area = kFirstTextArea + slot;
        uint32_t size = 0;
        const int result = insert_string_ovlerylay_cpio_same_fastosd(
            stream, area, cursor->position, &g_settings.text_items[slot], stream_width, &size, room_left(*cursor));
        if (!book_area(cursor, area, result, size, true)) return false;
    }
    return true;
}

}  // namespace

int compose_fastosd_stream(int stream, uint32_t stream_width) {
    PictureReserve& reserve = reserves[stream];
    if (reserve.stream_width != stream_width) reserve = PictureReserve{stream_width, 0};
    // The pictures come first in the slot. When the texts then do not fit,
    // the pictures are given less room, by what the texts were found to need,
    // until the texts fit or no picture is left to make room.
    for (;;) {
        SlotCursor cursor;
        if (compose_areas(stream, stream_width, reserve.bytes, &cursor)) {
            if (!bmp_slot_shown(kBmpLogo)) overlay_inserts[stream].areas[kBmpLogo].enable = 0;
            say_left_out(stream);
            return 0;
        }
        if (cursor.pictures_placed == 0 || cursor.text_total <= reserve.bytes) {
            report_over_budget(cursor);
            return -1;
        }
        reserve.bytes = cursor.text_total;
    }
}

void fastosd_compose_reset() {
    for (PictureReserve& reserve : reserves) reserve = PictureReserve{};
}
