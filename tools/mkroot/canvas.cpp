// SPDX-License-Identifier: MIT

#include "canvas.h"

#include <algorithm>
#include <cmath>

Canvas make_canvas(int width, int height) {
    Canvas c;
    c.width = width;
    c.height = height;
    c.pixels.assign(static_cast<size_t>(width) * height, Rgb{0, 0, 0});
    return c;
}

Mask make_mask(int width, int height) {
    Mask m;
    m.width = width;
    m.height = height;
    m.coverage.assign(static_cast<size_t>(width) * height, 0.0f);
    return m;
}

// Blends only the area both share, so a mask larger than the canvas is cut off. Each coverage
// value is clamped to 0..1 and used as opacity: with a = 0.25, a black pixel under colour 240
// becomes 60.
void paint(Canvas* canvas, Rgb colour, const Mask& mask) {
    const int w = std::min(canvas->width, mask.width);
    const int h = std::min(canvas->height, mask.height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float a = std::clamp(mask.coverage[static_cast<size_t>(y) * mask.width + x], 0.0f, 1.0f);
            Rgb& p = canvas->pixels[static_cast<size_t>(y) * canvas->width + x];
            p.r = p.r * (1 - a) + colour.r * a;
            p.g = p.g * (1 - a) + colour.g * a;
            p.b = p.b * (1 - a) + colour.b * a;
        }
    }
}

Palette ramp_palette(const std::vector<Rgb>& colours) {
    Palette p;
    // Each colour gets an equal share of the 254 entries 0 to 253: four colours give 63 shades
    // each (252 entries), two give 127 each (254). An empty list leaves the palette without
    // entries.
    const int levels = colours.empty() ? 0 : 254 / static_cast<int>(colours.size());
    for (const Rgb& c : colours) {
        for (int j = 1; j <= levels; ++j) {
            // Shade j of a ramp is j/levels of the colour, so the last shade of each ramp is the
            // colour itself and no shade is pure black.
            const float f = static_cast<float>(j) / levels;
            p.entries.push_back(Rgb{c.r * f, c.g * f, c.b * f});
        }
    }
    // Only the blue, green and red bytes of each used entry are set; the fourth byte of every
    // entry and all unused entries keep their zero.
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const Rgb& e = p.entries[i];
        p.bgra[4 * i + 0] = static_cast<uint8_t>(std::lround(e.b));
        p.bgra[4 * i + 1] = static_cast<uint8_t>(std::lround(e.g));
        p.bgra[4 * i + 2] = static_cast<uint8_t>(std::lround(e.r));
    }
    return p;
}

std::vector<uint8_t> quantize(const Canvas& canvas, const Palette& palette) {
    std::vector<uint8_t> out(canvas.pixels.size(), 255);
    for (size_t i = 0; i < canvas.pixels.size(); ++i) {
        const Rgb& p = canvas.pixels[i];
        // Pixels with every channel below 0.5 still hold the canvas's black start value and become
        // the key 255.
        if (std::max({p.r, p.g, p.b}) < 0.5f) continue;
        float best = 1e30f;
        for (size_t k = 0; k < palette.entries.size(); ++k) {
            const Rgb& e = palette.entries[k];
            const float d = (p.r - e.r) * (p.r - e.r) + (p.g - e.g) * (p.g - e.g) + (p.b - e.b) * (p.b - e.b);
            // A strict comparison keeps the lowest index on ties; with an empty palette the pixel
            // stays 255.
            if (d < best) {
                best = d;
                out[i] = static_cast<uint8_t>(k);
            }
        }
    }
    return out;
}

std::vector<uint8_t> silhouette(const Mask& mask, float threshold) {
    std::vector<uint8_t> out(mask.coverage.size(), 255);
    for (size_t i = 0; i < mask.coverage.size(); ++i)
        if (mask.coverage[i] >= threshold) out[i] = 0;
    return out;
}

// Entries 0 and 255 both get the colour, so the shape and the key index show the same colour;
// `entries` holds just that one colour.
Palette silhouette_palette(Rgb colour) {
    Palette p;
    for (int i : {0, 255}) {
        p.bgra[4 * i + 0] = static_cast<uint8_t>(std::lround(colour.b));
        p.bgra[4 * i + 1] = static_cast<uint8_t>(std::lround(colour.g));
        p.bgra[4 * i + 2] = static_cast<uint8_t>(std::lround(colour.r));
    }
    p.entries.push_back(colour);
    return p;
}

// Clamps the point into the rectangle shrunk by `radius` and checks its distance to that clamped
// point. With x0 = 0, x1 = 10 and radius 2, the point (0.5, 0.5) is 2.12 from (2, 2), so the
// corner cuts it off.
bool in_rounded_rect(double x, double y, double x0, double y0, double x1, double y1, double radius) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const double cx = std::clamp(x, x0 + radius, x1 - radius);
    const double cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}
