// SPDX-License-Identifier: MIT
//
// The integrator's own text lines in the FreeType mode: up to four, each in
// its box of the resolution's layout, drawn in the areas this mode leaves
// free (10, 11, then 6 and 7, which hold the same-as-fast-OSD mode's
// background boxes). They come after every item of the stamp, so that the
// stamp's own areas lie in the data slot as they would without them, and a
// line that does not fit is left out alone: the pass and the stamp's texts
// go on as if it had never been asked for.
#pragma once

#include "core/stream_view.h"
#include "overlay/buffer/slot_cursor.h"
#include "overlay/freetype/string_area.h"

// The area text line `line` (0 to 3) is drawn in.
int text_line_area(int line);

// Composes the lines of `view` for the cursor's stream after its other areas.
// A line wider than its box, or larger than what is left of the stream's
// budget, is left out with one line, said once for as long as the cause
// stays; a line that is not shown (none configured or pushed) switches its
// area off when an earlier pass had drawn it.
void compose_text_lines(SlotCursor* cursor, const StreamView& view, const FreeTypeFont& font,
                        const TextLook& look);

// Forgets which lines were said to be left out, as at process start.
void text_lines_reset();
