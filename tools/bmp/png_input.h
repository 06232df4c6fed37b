// SPDX-License-Identifier: MIT
//
// Reads a PNG file as 8-bit RGBA rows.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4 bytes: red, green, blue, alpha; top row first
};

// Reads `path` into `image`, refusing (before decoding the pixels) a picture
// wider than `max_width` once padded to a multiple of 4. Returns 0, or -1
// after a message on stderr.
int read_png_rgba(const char* path, uint32_t max_width, RgbaImage* image);
