// SPDX-License-Identifier: MIT
//
// What each stream has drawn into each of its areas that are drawn once and
// then only counted (bitmaps and background boxes): later passes write
// nothing for such an area as long as the same picture or box lies at the
// same place of the stream's slot. Texts are rebuilt every pass and are not
// kept here.
#pragma once

#include <cstdint>

#include "core/settings.h"
#include "overlay/resources/image_store.h"

struct DrawnArea {
    StoredImage* image;    // the picture shown there (one user of it), or null
    const BmpItem* box;    // or the background box drawn there, or null
    uint32_t data_offset;  // where its pixel block starts in the buffer
    uint32_t size;         // and how many bytes it takes
    bool shown;            // the stream's record shows a drawing here
};

// The memory of area `area` (0 to 11) of stream `stream` (0 to 7).
const DrawnArea& drawn_area(int stream, int area);

// Remembers that picture `image` (whose user this area becomes; the picture
// the area showed before loses one) now lies in this area at `data_offset`.
void remember_drawn_image(int stream, int area, StoredImage* image, uint32_t data_offset, uint32_t size);

// Remembers that box `box` now lies in this area at `data_offset`.
void remember_drawn_box(int stream, int area, const BmpItem* box, uint32_t data_offset, uint32_t size);

// An area that showed a drawing and now cannot must not keep pointing at
// bytes that a later area of the pass may overwrite: switches it off in the
// stream's record when it showed one, and forgets it (its picture loses a
// user, its colour table slot is given up).
void switch_area_off(int stream, int area);

// Forgets everything without touching the records: every area is drawn
// afresh on its next use. The pictures are not released here (the image
// store's reset does that).
void drawn_areas_reset();
