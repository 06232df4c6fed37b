// SPDX-License-Identifier: MIT

#include "overlay/slot_cursor.h"

#include <cstdio>

#include "overlay/area_result.h"
#include "overlay/overlay_buffer.h"
#include "overlay/text_memory.h"

namespace {

// Adds an area of `size` bytes to the stream's running total; false, after
// the budget message, when the total passes `stream_budget`.
bool count_area_in_budget(uint32_t size, uint32_t* total) {
    *total += size;
    if (*total > stream_budget) {
        printf("overlay size: total size [%d] of all areas can not be larger than the buffer size [%d]\n",
               static_cast<int>(*total), static_cast<int>(stream_budget));
        return false;
    }
    return true;
}

}  // namespace

SlotCursor start_slot_cursor(int stream, int slot) { return SlotCursor{stream, stream_slot_start(slot), 0}; }

uint32_t room_left(const SlotCursor& cursor) { return stream_budget - cursor.total; }

bool book_area(SlotCursor* cursor, int area, int result, uint32_t size) {
    if (result < 0 && result != kAreaOverBudget) {
        overlay_inserts[cursor->stream].areas[area].enable = 0;
        return true;
    }
    if (!count_area_in_budget(size, &cursor->total) || result == kAreaOverBudget) {
        // The pass stops half-way: no text area of the stream is known to be
        // right any more.
        forget_text_areas(cursor->stream);
        return false;
    }
    cursor->position += size;
    return true;
}
