// SPDX-License-Identifier: MIT
//
// The view of a stream in the same-as-fast-OSD mode: every item at the place
// where the boot loader's own display draws it (the resolution's row of
// core/resolutions.h), so that the overlay does not move when the daemon
// takes over.
#pragma once

#include "core/stream_view.h"

// Computes the view of a stream of resolution `res_index` from the stamp and
// what the status sources say: the texts and their places (the readings
// right-aligned on their base by their length), the pictures' paths under
// the stream's resource folder `resource_dir` and their places, the boxes'
// sizes, which items are shown, and whether the camera id's glyphs are
// copied (the boot loader's kx_camraid_on_osd). With the 12-hour clock,
// everything right of the camera id moves left by the resolution's room.
void fastosd_view(const Stamp& stamp, int res_index, const char* resource_dir, const ShownStatus& status,
                  StreamView* view);

// Where the layout of resolution `res_index` puts one item: x and y, and for
// the two background boxes their width and height (0 for the others).
struct FastOsdPlace {
    int32_t x, y, w, h;
};

// The layout of one resolution as the places of its items, for tools that
// check artwork against it. The temperature readings are at their place for
// two characters.
struct FastOsdPlaces {
    uint32_t width, height;
    FastOsdPlace texts[kTextItemCount];    // by text slot
    FastOsdPlace bitmaps[kBmpItemCount];   // by picture slot
};

// Reads the places of resolution `res_index` into `places`. Returns false,
// leaving `places` alone, for an index without a layout.
bool fastosd_places(int res_index, FastOsdPlaces* places);
