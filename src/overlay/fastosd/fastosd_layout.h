// SPDX-License-Identifier: MIT
//
// The fixed per-resolution layout of the same-as-fast-OSD mode: the places
// where the boot loader's own display draws the logo, the boxes, the icons
// and the texts, so that the overlay does not move when the daemon takes over.
#pragma once

#include <cstdint>

// Resolution index of a stream size (0: 1920x1080, 1: 1280x720, 2: 848x480,
// 3: 2496x1872), or -1 for an unsupported size.
int resolution_index(uint32_t width, uint32_t height);

// Writes the layout of resolution `res_index` into the settings' items:
// positions, the boxes' sizes, the logo and unit-icon paths under
// `resource_dir`, the temperature texts' places from their lengths, and
// every text's `show`.
void apply_fastosd_layout(int res_index);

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
    FastOsdPlace texts[5];    // indexed by text slot
    FastOsdPlace bitmaps[7];  // indexed by bitmap slot
};

// Reads the places of resolution `res_index` into `places`. Returns false,
// leaving `places` alone, for an index without a layout.
bool fastosd_places(int res_index, FastOsdPlaces* places);
