// SPDX-License-Identifier: MIT
//
// The one colour table shared by every text area of every stream: a pixel
// value is the opacity of the text colour.
#pragma once

#include <cstdint>

#include "core/stamp.h"

// Writes the text table at offset 6144 of the overlay buffer the first time
// it is called in the process: every entry holds the look's colour (red,
// green, blue) converted to YCbCr, entry i has alpha i, and entry
// `background` (the value the text renderers pre-fill their blocks with)
// alpha 0. An outlined look is opaque instead: entry i mixes the colour into
// the outline colour by i, and the outline's own value is the outline colour.
// Later calls write nothing, whatever look they give. Always reports 6144 in
// `*clut_offset` and returns 0. `stream` and `area` do not change the result.
int build_string_clut(int stream, int area, const TextLook& look, uint8_t background, uint32_t* clut_offset);

// Whether the table has been written in this process.
bool text_clut_built();

// Forgets that the table was written: the next call writes it again.
void text_clut_reset();
