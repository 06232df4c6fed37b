// SPDX-License-Identifier: MIT
//
// Pictures and boxes left out of a stream because they did not fit in what
// its budget had left for them. A composition may try a stream's areas more
// than once in a pass (the pictures give way to the texts), so the lines are
// said after the pass's last try, for what it left out, once per picture and
// size.
#pragma once

#include <cstdint>

#include "overlay/resources/file_stamp.h"

// Area `area` of stream `stream` is left out: `name` (a file, or a box's
// description) of `size` bytes did not fit in `room`; `stamp` is the file as
// it was read (none for a box).
void note_left_out(int stream, int area, const char* name, const FileStamp& stamp, uint32_t size, uint32_t room);

// The area was drawn: it is no longer left out.
void clear_left_out(int stream, int area);

// Whether the same file, unchanged, was left out of this area for a room no
// smaller than `room`: it would not fit again, and is not read again. Its
// size goes into `*size`.
bool still_left_out(int stream, int area, const char* name, uint32_t room, uint32_t* size);

// A new try at the stream's areas begins: what earlier tries left out is
// said only if this one leaves it out too.
void begin_left_out_try(int stream);

// Prints one line for each area of the stream left out by the pass's last
// try that has not been said for that picture and size.
void say_left_out(int stream);

