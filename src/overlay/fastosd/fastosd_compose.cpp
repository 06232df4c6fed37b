// SPDX-License-Identifier: MIT

#include "overlay/fastosd/fastosd_compose.h"

#include <cstdio>

#include "overlay/buffer/area_result.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/buffer/slot_cursor.h"
#include "overlay/fastosd/fastosd_lines.h"
#include "overlay/fastosd/glyph_text_area.h"
#include "overlay/pictures/bitmap_area.h"
#include "overlay/pictures/box_area.h"
#include "overlay/pictures/left_out.h"
#include "overlay/text/text_memory.h"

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
bool compose_areas(int stream, const StreamView& view, const FontResource& set, int res_index,
                   const TextLook& look, uint32_t stream_width, uint32_t reserve, LogLevel log_level,
                   SlotCursor* cursor) {
    *cursor = start_slot_cursor(stream, stream + kFastOsdFirstDataSlot, reserve);
    begin_left_out_try(stream);
    for (int area = 0; area <= kBmpIcon01; area++) {
        const PictureView& item = view.pictures[area];
        // Switched off in the configuration. The logo is still drawn, and
        // hidden afterwards: the background boxes are shown through its
        // colour table.
        if (area != kBmpLogo && !item.shown) continue;
        uint32_t size = 0;
        const uint32_t room = room_for_picture(*cursor);
        const int result =
            (area == kBmpBox1 || area == kBmpBox2)
                ? insert_bmp_ovlerylay_cpio_fill_bg(stream, area, cursor->position, item, &size, room)
                : insert_bmp_ovlerylay_cpio(stream, area, cursor->position, item, &size, room);
        if (result == -1)
            printf("Insert bmp overlay failed, bmp_path:%s pos(%d, %d)\n", item.path, item.x, item.y);
        book_area(cursor, area, result, size, false);
    }
    for (int slot = 0; slot < kTextItemCount; slot++) {
        const TextView& item = view.texts[slot];
        if (!item.shown) continue;
        const int area = kFirstTextArea + slot;
        uint32_t size = 0;
        const int result = insert_string_ovlerylay_cpio_same_fastosd(
            stream, area, cursor->position, item, set, res_index, look, stream_width, &size, room_left(*cursor),
            log_level);
        if (!book_area(cursor, area, result, size, true)) {
            // The try stops half-way: no text area of the stream is known to
            // be right any more.
            forget_text_areas(stream);
            return false;
        }
    }
    return true;
}

}  // namespace

int compose_fastosd_stream(int stream, const StreamView& view, const FontResource& set, int res_index,
                           const TextLook& look, uint32_t stream_width, LogLevel log_level) {
    PictureReserve& reserve = reserves[stream];
    if (reserve.stream_width != stream_width) reserve = PictureReserve{stream_width, 0};
    // The pictures come first in the slot. When the texts then do not fit,
    // the pictures are given less room, by what the texts were found to need,
    // until the texts fit or no picture is left to make room.
    for (;;) {
        SlotCursor cursor;
        if (compose_areas(stream, view, set, res_index, look, stream_width, reserve.bytes, log_level, &cursor)) {
            if (!view.pictures[kBmpLogo].shown) overlay_inserts[stream].areas[kBmpLogo].enable = 0;
            compose_fastosd_lines(&cursor, view, set, res_index, look, stream_width);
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
