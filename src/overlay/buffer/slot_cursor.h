// SPDX-License-Identifier: MIT
//
// Booking the areas of one stream's pass in its data slot: where the next
// area goes and how much of the stream's budget the areas already take. Both
// composition modes book every area through one cursor, so the budget is
// counted in one place.
//
// The texts are what a stream must show: when one does not fit, the pass
// fails. A picture (logo, box, icon) that does not fit is left out of the
// stream instead, and everything else is still shown. `picture_reserve` keeps
// that much of the budget free of pictures for the texts that come after
// them.
#pragma once

#include <cstdint>

struct SlotCursor {
    int stream;
    uint8_t* position;
    uint32_t total;
    uint32_t picture_reserve;   // bytes the pictures must leave to the texts
    uint32_t text_total;        // bytes the texts booked so far
    uint32_t over_budget_total; // the total a refused text would have reached (0: none)
    int pictures_placed;        // pictures booked with a non-zero size
};

// A cursor at the start of data slot `slot` for stream `stream`.
SlotCursor start_slot_cursor(int stream, int slot, uint32_t picture_reserve = 0);

// Bytes of the budget still free for the next area.
uint32_t room_left(const SlotCursor& cursor);

// Bytes a picture may take now: the room left less the texts' reserve.
uint32_t room_for_picture(const SlotCursor& cursor);

// Books what composing area `area` gave (`result` and `size` from the area
// composer). A placed area moves the cursor past its bytes. A failed or left
// out one takes no room and is switched off in the stream's record and
// forgotten, since the areas after it now lie where an earlier pass may have
// put it, and it must be drawn afresh when it can be shown again. Returns
// false when a text does not fit (kAreaOverBudget): the pass cannot go on,
// `over_budget_total` says what the total would have been, and the caller
// forgets the stream's texts: none is known to be right any more.
bool book_area(SlotCursor* cursor, int area, int result, uint32_t size, bool is_text);

// Prints the budget line for a text that did not fit.
void report_over_budget(const SlotCursor& cursor);
