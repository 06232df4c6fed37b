// SPDX-License-Identifier: MIT

#include "overlay/freetype/freetype_compose.h"

#include <cstdio>

#include "overlay/buffer/area_result.h"
#include "overlay/buffer/slot_cursor.h"
#include "overlay/pictures/bitmap_area.h"
#include "overlay/pictures/left_out.h"
#include "overlay/freetype/text_lines.h"
#include "overlay/text/text_memory.h"

namespace {

// Texts take areas 0 to 4, pictures 0 to 4 areas 5 to 9.
constexpr int kFirstBitmapArea = kTextItemCount;
constexpr int kBitmapAreaCount = 5;

}  // namespace

int compose_freetype_stream(int stream, const StreamView& view, const FreeTypeFont& font, const TextLook& look) {
    SlotCursor cursor = start_slot_cursor(stream, stream + kFreeTypeFirstDataSlot);
    begin_left_out_try(stream);
    for (int area = 0; area < kTextItemCount; area++) {
        const TextView& item = view.texts[area];
        if (!item.shown) continue;  // switched off in the configuration
        uint32_t size = 0;
        const int result =
            insert_string_ovlerylay_new_cpio(stream, area, item, font, look, cursor.position, &size, room_left(cursor));
        if (!book_area(&cursor, area, result, size, true)) {
            // The pass stops half-way: no text area of the stream is known to
            // be right any more.
            forget_text_areas(stream);
            report_over_budget(cursor);
            return -1;
        }
    }
    for (int i = 0; i < kBitmapAreaCount; i++) {
        const int area = kFirstBitmapArea + i;
        const PictureView& item = view.pictures[i];
        // The two background boxes belong to the same-as-fast-OSD layout:
        // here they have no picture, and the readings carry their units.
        if (i == kBmpBox1 || i == kBmpBox2 || !item.shown) continue;
        uint32_t size = 0;
        const int result =
            insert_bmp_ovlerylay_cpio(stream, area, cursor.position, item, &size, room_for_picture(cursor));
        if (result == -1)
            printf("Insert bmp overlay failed, bmp_path:%s pos(%d, %d)\n", item.path, item.x, item.y);
        book_area(&cursor, area, result, size, false);
    }
    compose_text_lines(&cursor, view, font, look);
    say_left_out(stream);
    return 0;
}
