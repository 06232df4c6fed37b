// SPDX-License-Identifier: MIT
//
// PNG pictures written by tests, as input for stampel-bmp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r, g, b, a;
};

// Writes `pixels` (rows top to bottom) as an RGBA PNG file; fails the calling
// test when it cannot.
void write_png(const std::string& path, uint32_t width, uint32_t height, const std::vector<Rgba>& pixels);
