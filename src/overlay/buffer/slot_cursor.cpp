// SPDX-License-Identifier: MIT

#include "overlay/buffer/slot_cursor.h"

#include <cstdio>

#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/area_result.h"
#include "overlay/buffer/overlay_buffer.h"

// Every count starts at zero, with the position at the first byte of data slot `slot`.
SlotCursor start_slot_cursor(int stream, int slot, uint32_t picture_reserve) {
    return SlotCursor{stream, stream_slot_start(slot), 0, picture_reserve, 0, 0, 0};
}

// This never wraps, because book_area adds a size to `total` only when it fits in room_left.
uint32_t room_left(const SlotCursor& cursor) { return stream_budget - cursor.total; }

uint32_t room_for_picture(const SlotCursor& cursor) {
    const uint32_t room = room_left(cursor);
    // For example, with 1000 bytes left and a 300-byte reserve a picture may take 700. With 200
    // left it gets 0 rather than a wrapped-around number.
    return room > cursor.picture_reserve ? room - cursor.picture_reserve : 0;
}

bool book_area(SlotCursor* cursor, int area, int result, uint32_t size, bool is_text) {
    // An area counts as over budget when the composer says so, or when it was placed but is bigger
    // than the room left.
    const bool over = result == kAreaOverBudget || (result >= 0 && size > room_left(*cursor));
    if (over && is_text) {
        // A refused text does not move the cursor, but it still counts in `text_total`. For
        // example, with 900 booked, a 200-byte text records 1100 here.
        cursor->over_budget_total = cursor->total + size;
        cursor->text_total += size;
        return false;
    }
    if (result < 0 || over) {
        overlay_inserts[cursor->stream].areas[area].enable = 0;
        forget_area(cursor->stream, area);
        return true;
    }
    // Only a placed area reaches this point. Its size always fits, so `total` stays at or below
    // stream_budget.
    cursor->total += size;
    cursor->position += size;
    if (is_text) {
        cursor->text_total += size;
    } else if (size > 0) {
        cursor->pictures_placed++;
    }
    return true;
}

void report_over_budget(const SlotCursor& cursor) {
    printf("overlay size: total size [%d] of all areas can not be larger than the buffer size [%d]\n",
           static_cast<int>(cursor.over_budget_total), static_cast<int>(stream_budget));
}
