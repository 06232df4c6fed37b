// SPDX-License-Identifier: MIT
//
// Booking the areas of one stream's pass in its data slot: where the next
// area goes and how much of the stream's budget the areas already take. Both
// composition modes book every area through one cursor, so the budget is
// counted in one place.
#pragma once

#include <cstdint>

struct SlotCursor {
    int stream;
    uint8_t* position;
    uint32_t total;
};

// A cursor at the start of data slot `slot` for stream `stream`.
SlotCursor start_slot_cursor(int stream, int slot);

// Bytes of the budget still free for the next area.
uint32_t room_left(const SlotCursor& cursor);

// Books what composing area `area` gave (`result` and `size` from the area
// composer): a placed area moves the cursor past its bytes; a failed one
// takes no room and is switched off in the stream's record, since the areas
// after it now lie where an earlier pass may have put it. Returns false, after
// the budget message, when the area takes the total past the budget: the
// pass then fails, and the stream's texts are all composed afresh on the
// next one (overlay/text_memory.h).
bool book_area(SlotCursor* cursor, int area, int result, uint32_t size);
