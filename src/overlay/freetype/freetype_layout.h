// SPDX-License-Identifier: MIT
//
// The view of a stream in the FreeType mode: the font size, the text boxes
// and the pictures' places of the stream's resolution (its row of
// core/resolutions.h), with the configured text size, the readings with
// their units, a configured name's wider box and the 12-hour clock's room.
#pragma once

#include "core/stream_view.h"

// Computes the view of a stream of resolution `res_index` from the stamp and
// what the status sources say: the texts in their boxes (the readings with
// their units, "71°F", or "71F" where the layout has no room for the degree
// sign; a single reading in the first reading box), every text's font size
// and box, the pictures' paths under the stream's resource folder
// `resource_dir` and their places, and which items are shown.
void freetype_view(const Stamp& stamp, int res_index, const char* resource_dir, const ShownStatus& status,
                   StreamView* view);
