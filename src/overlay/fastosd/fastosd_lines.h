// SPDX-License-Identifier: MIT
//
// The integrator's text lines in the same-as-fast-OSD mode. Every one of its
// twelve areas belongs to the boot loader's layout, so a line is only drawn
// in an area whose item the configuration switched off: the battery, the
// moon and the two unit pictures (areas 3 to 6) and the five texts (areas 7
// to 11), taken in that order by the lines in theirs. The logo's area 0 is
// never free: the boxes are shown through its colour table. A line is made
// of the glyph set's characters only, at its place above the strip, after
// every area of the stamp's own.
#pragma once

#include "core/stamp_config.h"
#include "core/stream_view.h"
#include "overlay/buffer/slot_cursor.h"
#include "overlay/fastosd/glyph_sets.h"

// Composes the lines of `view` after the stamp's areas. A line that finds no
// free area, holds a character the set lacks, passes the stream's right
// edge or does not fit in what is left of the budget is left out with one
// line, said once while the cause stays; an area a line took on an earlier
// pass and no line takes now is switched off.
void compose_fastosd_lines(SlotCursor* cursor, const StreamView& view, const FontResource& set, int res_index,
                           const TextLook& look, uint32_t stream_width);

// Forgets the lines' areas and what was said, as at process start.
void fastosd_lines_reset();
