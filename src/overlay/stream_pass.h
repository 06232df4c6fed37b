// Steps both composition passes take for every stream alike.
#pragma once

#include <cstdint>

// Whether stream `stream`, whose areas go into data slot `stream` +
// `slot_offset`, is to be composed on this pass: it must have a slot inside
// the buffer, be in the ready state and report its size. Prints why a stream
// is skipped (a stream that is merely not ready is skipped silently).
bool stream_ready_for_pass(int stream, int slot_offset, uint32_t* width, uint32_t* height);

// Adds an area of `size` bytes to the stream's running total for this pass.
// Returns false, after the budget message, when the total passes
// `stream_budget`.
bool count_area_in_budget(uint32_t size, uint32_t* total);
