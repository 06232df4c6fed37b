// SPDX-License-Identifier: MIT
//
// Loads the 8-bit palette BMP files of the resource tree.
#pragma once

#include <cstdint>
#include <vector>

// The headers of a BMP file as read: the file header field by field and the
// 40-byte information header.
struct BmpHeader {
    uint16_t file_type;
    uint32_t file_size;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t data_start;
    // Information header, 40 bytes as read.
    uint32_t info_size;
    int32_t bmp_width;
    int32_t bmp_height;
    uint16_t planes;
    uint16_t bit_count;
    uint8_t info_rest[24];
};

// A picture loaded from a BMP file: its headers, the palette as YCbCr planes
// and the pixel rows, top row first, `bmp_width` bytes apart.
struct BmpImage {
    BmpHeader header;
    uint8_t palette_y[256];
    uint8_t palette_cb[256];
    uint8_t palette_cr[256];
    std::vector<uint8_t> data;
    int32_t data_size;
    uint8_t loaded;
};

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
