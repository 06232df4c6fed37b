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
