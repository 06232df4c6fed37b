// SPDX-License-Identifier: MIT
//
// Loads the 8-bit palette BMP files of the resource tree.
#pragma once

#include "core/settings.h"

// Reads `path` into `image`: the headers as read into `image->header`, the
// palette converted to the YCbCr planes, and the pixel rows into
// `image->data`, top row first, `bmp_width` bytes apart.
//
// Only one layout is accepted: the 14-byte file header, the 40-byte
// information header, all 256 palette entries and then exactly `bmp_height`
// rows of `bmp_width` bytes with no padding, the file being as long as its
// header says. Anything else is refused with a message, as are pictures the
// overlay cannot hold (sizes of 0 or below, wider than 1024 or taller than
// 1872 pixels) and files that end early. The whole header (sizes, bit count,
// compression, palette size, row offset) is checked against the file's
// length before anything is sized from it: a refused file costs the palette's
// 1024 bytes and the stream's buffer, whatever its header says.
//
// Returns 0 with `loaded` set and the rows in `image->data` (replacing any
// earlier ones), or -1 with `loaded` and `data` unchanged, nothing allocated
// and the file closed.
int load_bmp(const char* path, BmpImage* image);
