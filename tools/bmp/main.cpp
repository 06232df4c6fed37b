// stampel-bmp: converts a PNG with alpha into the 8-bit palette BMP layout
// the daemon loads, so that icons and logos can be drawn in any editor.
//
// Palette index 255 is the key colour: the daemon shows it see-through (or,
// in the logo's area, as the black background box), and draws silhouette
// icons in its colour. Fully transparent pixels and the padding columns
// become index 255; every other pixel keeps its colour, so at most 255
// colours remain, found by a median cut when the picture has more.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "bmp_writer.h"
#include "png_input.h"
#include "quantise.h"

namespace {

constexpr uint32_t kMaxWidth = 1024;  // wider rows do not fit the loader's row swap
constexpr uint8_t kKeyIndex = 255;
constexpr size_t kMaxColours = 255;  // every index but the key

void usage() {
    fprintf(stderr,
            "Usage: stampel-bmp [--key RRGGBB] IN.png OUT.bmp\n"
            "Converts a PNG (with alpha) into an 8-bit BMP that stampel loads: width padded\n"
            "to a multiple of 4, at most 1024 pixels wide, at most 255 colours plus the key\n"
            "colour (index 255) for transparent pixels. --key sets the key colour's RGB\n"
            "(default FFFFFF), the colour in which silhouette icons are drawn.\n");
}

bool parse_key(const char* text, Rgb* key) {
    if (strlen(text) != 6) return false;
    char* end = nullptr;
    unsigned long v = strtoul(text, &end, 16);
    if (*end != '\0') return false;
    *key = Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Rgb key{255, 255, 255};
    int first = 1;
    if (argc == 5 && strcmp(argv[1], "--key") == 0) {
        if (!parse_key(argv[2], &key)) {
            fprintf(stderr, "stampel-bmp: --key wants six hex digits, not %s\n", argv[2]);
            return 2;
        }
        first = 3;
    } else if (argc != 3) {
        usage();
        return 2;
    }
    const char* in_path = argv[first];
    const char* out_path = argv[first + 1];

    RgbaImage image;
    if (read_png_rgba(in_path, kMaxWidth, &image) != 0) return 1;

    const size_t count = static_cast<size_t>(image.width) * image.height;
    std::unordered_map<uint32_t, uint32_t> seen;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &image.pixels[4 * i];
        if (p[3] != 0) ++seen[pack_rgb(Rgb{p[0], p[1], p[2]})];
    }
    std::vector<ColourCount> histogram;
    histogram.reserve(seen.size());
    for (const auto& [packed, n] : seen) {
        histogram.push_back(ColourCount{
            Rgb{static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)}, n});
    }
    // The hash order differs between libraries; sort so that the same PNG
    // always gives the same file.
    std::sort(histogram.begin(), histogram.end(),
              [](const ColourCount& a, const ColourCount& b) { return pack_rgb(a.colour) < pack_rgb(b.colour); });
    const std::vector<Rgb> palette = make_palette(histogram, kMaxColours);

    std::unordered_map<uint32_t, uint8_t> index_of;
    for (const ColourCount& c : histogram) {
        index_of[pack_rgb(c.colour)] = static_cast<uint8_t>(nearest_entry(palette, c.colour));
    }

    uint8_t palette_bgra[1024];
    memset(palette_bgra, 0, sizeof palette_bgra);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette_bgra[4 * i] = palette[i].b;
        palette_bgra[4 * i + 1] = palette[i].g;
        palette_bgra[4 * i + 2] = palette[i].r;
    }
    palette_bgra[4 * kKeyIndex] = key.b;
    palette_bgra[4 * kKeyIndex + 1] = key.g;
    palette_bgra[4 * kKeyIndex + 2] = key.r;

    const uint32_t width4 = (image.width + 3) & ~3u;
    std::vector<uint8_t> rows(static_cast<size_t>(width4) * image.height, kKeyIndex);
    for (uint32_t r = 0; r < image.height; ++r) {
        for (uint32_t c = 0; c < image.width; ++c) {
            const uint8_t* p = &image.pixels[4 * (static_cast<size_t>(r) * image.width + c)];
            if (p[3] == 0) continue;
            rows[static_cast<size_t>(r) * width4 + c] = index_of[pack_rgb(Rgb{p[0], p[1], p[2]})];
        }
    }
    if (write_bmp8(out_path, static_cast<int>(width4), static_cast<int>(image.height), palette_bgra, rows.data()) != 0) {
        return 1;
    }
    printf("%s: %ux%u, %zu colours", out_path, width4, image.height, palette.size());
    if (histogram.size() > palette.size()) printf(" (reduced from %zu)", histogram.size());
    printf("\n");
    return 0;
}
