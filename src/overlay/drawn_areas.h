// What each stream has drawn into each of its areas and is still showing:
// the areas that are drawn once (bitmaps and background boxes) are only
// counted on later passes, as long as the same source lies at the same place
// of the stream's slot. Texts are rebuilt every pass and are not kept here.
#pragma once

#include <cstdint>

struct DrawnArea {
    const void* source;    // the item drawn there; null when the area must be drawn (again)
    uint32_t data_offset;  // where its pixel block starts in the buffer
    uint32_t size;         // and how many bytes it takes
    bool shown;            // the stream's record shows a drawing here (also after its source was forgotten)
};

// The memory of area `area` (0 to 11) of stream `stream` (0 to 7).
DrawnArea& drawn_area(int stream, int area);

// True when `source` was drawn into this area at `data_offset` and still is.
bool area_still_drawn(int stream, int area, const void* source, uint32_t data_offset);

// Remembers that `source` now lies in this area at `data_offset`.
void remember_drawn_area(int stream, int area, const void* source, uint32_t data_offset, uint32_t size);

// An area that showed a drawing and now cannot must not keep pointing at
// bytes that a later area of the pass may overwrite: switches it off in the
// stream's record when it showed one, and forgets it.
void switch_area_off(int stream, int area);

// Forgets every drawing of `source` (its pixels are about to be released), so
// that each stream draws it afresh on its next use.
void forget_drawn_source(const void* source);

// Forgets everything: every area is drawn afresh on its next use.
void drawn_areas_reset();
