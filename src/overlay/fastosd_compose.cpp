// SPDX-License-Identifier: MIT

#include "overlay/fastosd_compose.h"

#include <cstdio>

#include "core/settings.h"
#include "overlay/area_result.h"
#include "overlay/bitmap_area.h"
#include "overlay/box_area.h"
#include "overlay/glyph_text_area.h"
#include "overlay/slot_cursor.h"

namespace {

// Text slot s is composed into area 7 + s, after the bitmap areas.
constexpr int kFirstTextArea = 7;

}  // namespace

// Composes one stream: bitmap areas 0 through kBmpIcon01, then each text slot, each placed at the
// cursor with the room left in the slot; it returns -1 as soon as book_area refuses an area.
int compose_fastosd_stream(int stream, uint32_t stream_width) {
    SlotCursor cursor = start_slot_cursor(stream, stream + kFastOsdFirstDataSlot);
    for (int area = 0; area <= kBmpIcon01; area++) {
        BmpItem* item = &g_settings.bmp_items[area];
        uint32_t size = 0;
        const int result =
            (area == kBmpBox1 || area == kBmpBox2)
                ? insert_bmp_ovlerylay_cpio_fill_bg(stream, area, cursor.position, item, &size, room_left(cursor))
                : insert_bmp_ovlerylay_cpio(stream, area, cursor.position, item, &size, room_left(cursor));
        // Only a result of -1 gets this message, so kAreaOverBudget reaches book_area silently.
        if (result == -1)
            printf("Insert bmp overlay failed, bmp_path:%s pos(%d, %d)\n", item->path, item->x, item->y);
        if (!book_area(&cursor, area, result, size)) return -1;
    }
    for (int slot = 0; slot < kTextItemCount; slot++) {
        const int area = kFirstTextArea + slot;
        uint32_t size = 0;
        const int result = insert_string_ovlerylay_cpio_same_fastosd(
            stream, area, cursor.position, &g_settings.text_items[slot], stream_width, &size, room_left(cursor));
        if (!book_area(&cursor, area, result, size)) return -1;
    }
    return 0;
}
