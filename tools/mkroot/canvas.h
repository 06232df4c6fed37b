// SPDX-License-Identifier: MIT
//
// A small drawing surface for the resource tree's icons: colours painted
// over black with anti-aliased edges, then reduced to an 8-bit palette image
// of the kind the daemon's overlays show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    float r;
    float g;
    float b;
};

// Colour per pixel, 0 to 255 per channel, black where nothing was painted.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

Canvas make_canvas(int width, int height);

// Coverage per pixel, 0 to 1.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> coverage;
};

Mask make_mask(int width, int height);

// Samples per pixel side for shape coverage.
constexpr int kSamples = 4;

// Coverage of a shape given as a test `inside(x, y)` on continuous
// coordinates (pixel (i, j) spans [i, i + 1) x [j, j + 1)), sampled 4 x 4
// times per pixel.
template <typename Inside>
Mask shape_mask(int width, int height, Inside inside) {
    Mask m = make_mask(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
            m.coverage[static_cast<size_t>(y) * width + x] = static_cast<float>(hits) / (kSamples * kSamples);
        }
    }
    return m;
}

// Paints `colour` over the canvas with the mask's coverage as opacity.
void paint(Canvas* canvas, Rgb colour, const Mask& mask);

// A palette of ramps from black to each colour, sharing entries 0 to 253.
// Entry 254 stays unused, because the logo's area shows it see-through, and
// entry 255 is the key: see-through (or the logo's black box).
struct Palette {
    uint8_t bgra[1024] = {};
    std::vector<Rgb> entries;   // entries 0 .. entries.size() - 1
};

Palette ramp_palette(const std::vector<Rgb>& colours);

// Palette indices of the canvas, top row first: unpainted (black) pixels
// become the key 255, every other pixel the nearest palette entry.
std::vector<uint8_t> quantize(const Canvas& canvas, const Palette& palette);

// A one-colour icon: pixels covered at least `threshold` become index 0,
// the rest the key 255; entry 255 holds `colour`, which the overlay gives
// the whole shape.
std::vector<uint8_t> silhouette(const Mask& mask, float threshold);
Palette silhouette_palette(Rgb colour);

// Shapes on continuous coordinates.
inline bool in_circle(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}
bool in_rounded_rect(double x, double y, double x0, double y0, double x1, double y1, double radius);
