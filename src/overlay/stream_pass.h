// Steps both composition passes take for every stream alike.
#pragma once

#include <cstdint>

// Whether stream `stream`, whose areas go into data slot `stream` +
// `slot_offset`, is to be composed on this pass: it must have a slot inside
// the buffer, be in the ready state and report its size. Prints why a stream
// is skipped (a stream that is merely not ready is skipped silently).
bool stream_ready_for_pass(int stream, int slot_offset, uint32_t* width, uint32_t* height);

// Where the next area of a stream goes in this pass and how much of the
// stream's budget its areas already take.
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
// the budget message, when the area takes the total past the budget (the
// pass then fails).
bool book_area(SlotCursor* cursor, int area, int result, uint32_t size);
