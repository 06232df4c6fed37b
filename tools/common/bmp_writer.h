// SPDX-License-Identifier: MIT
//
// Writes 8-bit palette BMP files in the one layout the daemon's loader
// accepts, so that tools can make icons and logos it will show.
#pragma once

#include <cstdint>

// Writes `path` as an uncompressed 8-bit BMP: the 14-byte file header, the
// 40-byte information header, all 256 palette entries (blue, green, red,
// fourth byte, as given in `palette_bgra`) and `height` rows of exactly
// `width` bytes, bottom row first, with no gap and no padding. The file is
// 1078 + width x height bytes long and declares that length.
//
// `rows_top_first` holds width x height palette indices, top row first.
// `width` must be a positive multiple of 4 (so that no BMP reader expects
// row padding) and `height` positive. Returns 0, or -1 after a message on
// standard error ("program: cannot create PATH: why") when the sizes are
// refused or the file cannot be written. Makes no folder.
int write_bmp8(const char* path, int width, int height, const uint8_t palette_bgra[1024],
               const uint8_t* rows_top_first);
