// SPDX-License-Identifier: MIT
//
// Reduces the colours of a picture to a palette of a given size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

inline uint32_t pack_rgb(Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

// One colour of the picture and how many pixels have it.
struct ColourCount {
    Rgb colour;
    uint32_t count;
};

// A palette of at most `max_colours` entries for the colours in `histogram`:
// the colours themselves when there are few enough, otherwise the weighted
// means of the boxes of a median cut, which keeps the frequent colours close.
std::vector<Rgb> make_palette(std::vector<ColourCount> histogram, size_t max_colours);

// Index of the palette entry nearest to `colour` (squared RGB distance).
size_t nearest_entry(const std::vector<Rgb>& palette, Rgb colour);
