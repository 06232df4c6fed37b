// SPDX-License-Identifier: MIT
//
// stampel-bmp: converts a PNG with alpha into the 8-bit palette BMP layout
// the daemon loads, so that icons and logos can be drawn in any editor.
//
// Palette index 255 is the key colour: the daemon shows it see-through (or,
// in the logo's area, as the black background box), and draws silhouette
// icons in its colour. Pixels less opaque than the alpha threshold and the
// padding columns become index 255; every other pixel is shown opaque, in its
// own colour or blended onto the matte colour, so at most 255 colours remain,
// found by a median cut when the picture has more.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bmp_writer.h"
#include "cli.h"
#include "places.h"
#include "png_input.h"
#include "quantise.h"

namespace {

// Handed to read_png_rgba, which refuses wider pictures before any pixel is converted.
constexpr uint32_t kMaxWidth = 1024;  // wider rows do not fit the loader's row swap
constexpr uint8_t kKeyIndex = 255;
// Colours found by the median cut or taken from FROM.bmp fill entries 0 to 254 at most, leaving
// 255 for the key.
constexpr size_t kMaxColours = 255;  // every index but the key

const ToolInfo kInfo = {
    "stampel-bmp",
    "[OPTION]... IN.png OUT.bmp",
    "Converts a PNG (with alpha) into an 8-bit BMP that stampel loads: width padded\n"
    "to a multiple of 4, at most 1024 pixels wide, at most 255 colours plus the key\n"
    "colour (palette index 255), which the daemon shows see-through.\n"
    "\n"
    "Options:\n"
    "  -k, --key RRGGBB           RGB of the key colour (default FFFFFF), the colour\n"
    "                             in which the unit icons are drawn as silhouettes\n"
    "  -a, --alpha-threshold N    pixels whose alpha is below N (1 to 255, default 128)\n"
    "                             become the key colour; the others are opaque\n"
    "  -m, --matte RRGGBB         blend partly transparent pixels that stay opaque onto\n"
    "                             this colour (default: keep their own colour)\n"
    "  -i, --item ITEM            what the picture is: logo, battery, moon, unit-f\n"
    "                             (temp_hum/02) or unit-c (temp_hum/01); default: from\n"
    "                             OUT.bmp's name in a resource tree\n"
    "  -r, --resolution WxH       the stream size it is for: 1920x1080, 1280x720,\n"
    "                             848x480 or 2496x1872; default: from OUT.bmp's folder\n"
    "                             osd_res_8bit_W_H, else every size\n"
    "  -p, --palette FROM.bmp     use FROM.bmp's palette (an 8-bit BMP stampel loads):\n"
    "                             every opaque pixel takes its nearest entry of 0 to\n"
    "                             254, the key is FROM.bmp's entry 255 (--key is then\n"
    "                             ignored); icons written with one palette share one\n"
    "                             colour table in the overlay\n"
    "  -h, --help                 show this help and exit\n"
    "      --version              show the version and exit\n"
    "\n"
    "When the item is known, a warning on standard error names each resolution at\n"
    "which the picture is wider or taller than the item's place, and by how much:\n"
    "the excess covers the next item or is cut off at the frame's bottom. The areas\n"
    "start at an x and y rounded down to a multiple of 4. An icon's place runs from\n"
    "its x to the x of the next item to its right on the bottom bar (a text, the\n"
    "temperature readings at their place for two characters, or an icon) and from\n"
    "its y down to the bar's bottom; a reading of three characters (100 F and up,\n"
    "-10 and below) starts one digit further left. The logo's place runs from its\n"
    "x to the bar's first item and from its y down to the bar's bottom; a logo\n"
    "wider than 200 pixels sits on a black box as wide as the next multiple of 32.\n"
    "Where the default and the FreeType mode place an item differently, the\n"
    "smaller place counts; the unit icons appear in the same-as-fast-OSD mode only.\n"
    "\n"
    "Exit status: 0 when the file was written (warnings included), 1 when it could\n"
    "not be, 2 for a usage error.\n",
};

// Takes exactly six hex digits and nothing else, so a sign, spaces or "0x", which strtoul would
// otherwise accept, are refused. For "FF8000", v is 0xFF8000 and the casts keep the low byte of
// each shift, giving red 255, green 128, blue 0.
bool parse_rgb(const char* text, Rgb* colour) {
    if (strlen(text) != 6 || strspn(text, "0123456789abcdefABCDEF") != 6) return false;
    const unsigned long v = strtoul(text, nullptr, 16);
    *colour = Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

bool parse_size(const char* text, ArtSize* size) {
    int w = 0, h = 0;
    char tail = 0;
    // The %c only matches if something follows the height, so "1920x1080p" gives 3 and is refused;
    // %5d caps each number at five digits.
    if (sscanf(text, "%5dx%5d%c", &w, &h, &tail) != 2) return false;
    // Only sizes the layout knows are accepted, so a well-formed but unknown size such as 800x600
    // still fails.
    for (const ArtSize& s : art_layout_sizes()) {
        if (s.width == w && s.height == h) {
            *size = s;
            return true;
        }
    }
    return false;
}

// The *_set flags record that an option was given: matte_set turns blending on, and item_set and
// size_set let check_place prefer the options over what it infers from the output path.
struct Options {
    Rgb key{255, 255, 255};
    int alpha_threshold = 128;
    bool matte_set = false;
    Rgb matte{0, 0, 0};
    bool item_set = false;
    ArtItem item = ArtItem::kLogo;
    bool size_set = false;
    ArtSize size{0, 0};
    std::string palette_from;
};

// Reads the 256 entries (blue, green, red, fourth byte) of an 8-bit BMP in
// the layout the daemon loads. Returns false after a message.
bool read_palette_of(const std::string& path, uint8_t (&palette_bgra)[1024]) {
    // The deleter closes the file on every return path; when fopen fails the pointer is null and
    // the check below reports it.
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "rb"), &fclose);
    uint8_t header[54];
    // The palette is read from directly after the 54-byte header, and the bits per pixel at
    // offsets 28 and 29 (little endian) must be 8. The || chain stops at the first failure, so
    // nothing is read from a file that did not open.
    if (!file || fread(header, 1, sizeof header, file.get()) != sizeof header ||
        fread(palette_bgra, 1, 1024, file.get()) != 1024 || header[0] != 'B' || header[1] != 'M' ||
        (header[28] | header[29] << 8) != 8) {
        fprintf(stderr, "%s: %s is not an 8-bit BMP with a full palette\n", program_invocation_short_name,
                path.c_str());
        return false;
    }
    return true;
}

// The colour a pixel of alpha `a` at or above the threshold is shown in.
Rgb shown_colour(const uint8_t* p, const Options& o) {
    // p points at one RGBA pixel; without --matte, or when the pixel is fully opaque, its own
    // colour is kept.
    const Rgb own{p[0], p[1], p[2]};
    if (!o.matte_set || p[3] == 255) return own;
    const unsigned a = p[3];
    // Weights the pixel by alpha and the matte by the rest, rounding to nearest: c 255 onto m 0 at
    // alpha 128 gives (32640 + 127) / 255 = 128.
    auto blend = [a](uint8_t c, uint8_t m) { return static_cast<uint8_t>((c * a + m * (255 - a) + 127) / 255); };
    return Rgb{blend(own.r, o.matte.r), blend(own.g, o.matte.g), blend(own.b, o.matte.b)};
}

// Warns for every resolution at which the picture exceeds the item's place.
void check_place(const Options& o, const char* out_path, ArtSize written) {
    // What the options name; else what the output path says.
    bool item_found = false, size_found = false;
    ArtItem item = o.item;
    ArtSize size = o.size;
    // The path is read first and the options applied afterwards, so an explicit --item or
    // --resolution always wins over the path.
    infer_from_path(out_path, &item_found, &item, &size_found, &size);
    if (o.item_set) {
        item = o.item;
        item_found = true;
    }
    if (o.size_set) {
        size = o.size;
        size_found = true;
    }
    // Without a known item there is no place to compare with, so no warning is given.
    if (!item_found) return;
    // The footprint is taken from the written size, padding columns included, as the daemon draws
    // it.
    const ArtSize covered = art_footprint(item, written);
    for (const ArtSize& stream : art_layout_sizes()) {
        // A known size restricts the check to that stream; otherwise every layout size is tried
        // and each overrun gets its own warning.
        if (size_found && (stream.width != size.width || stream.height != size.height)) continue;
        ArtSize room{0, 0};
        if (!art_room(item, stream, &room)) continue;
        const int wider = covered.width - room.width;
        const int taller = covered.height - room.height;
        if (wider <= 0 && taller <= 0) continue;
        std::string excess;
        // For 3 columns and 1 row too many the text reads "3 pixels too wide and 1 pixel too
        // tall".
        if (wider > 0) excess = std::to_string(wider) + (wider == 1 ? " pixel" : " pixels") + " too wide";
        if (taller > 0) {
            if (!excess.empty()) excess += " and ";
            excess += std::to_string(taller) + (taller == 1 ? " pixel" : " pixels") + " too tall";
        }
        report_warning("%s covers %dx%d pixels, larger than the place of %s at %dx%d (%dx%d): %s",
                       out_path, covered.width, covered.height, art_item_title(item), stream.width, stream.height,
                       room.width, room.height, excess.c_str());
    }
    // The loop skips sizes without a layout silently, so a named size the daemon has no room for
    // is reported here instead.
    if (size_found) {
        ArtSize room{0, 0};
        if (!art_room(item, size, &room))
            report_warning("the daemon has no layout for %dx%d streams; the place of %s is not checked", size.width,
                           size.height, art_item_title(item));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    static const option kLong[] = {
        {"key", required_argument, nullptr, 'k'},
        {"alpha-threshold", required_argument, nullptr, 'a'},
        {"matte", required_argument, nullptr, 'm'},
        {"item", required_argument, nullptr, 'i'},
        {"resolution", required_argument, nullptr, 'r'},
        {"palette", required_argument, nullptr, 'p'},
        {nullptr, 0, nullptr, 0},
    };
    const std::vector<std::string> operands =
        parse_options(kInfo, argc, argv, "k:a:m:i:r:p:", kLong, [&](int letter, const char* arg) {
            switch (letter) {
            case 'k':
                if (!parse_rgb(arg, &o.key)) usage_error("--key wants six hex digits, not %s", arg);
                return true;
            case 'm':
                // A bad value is reported before matte_set is set.
                if (!parse_rgb(arg, &o.matte)) usage_error("--matte wants six hex digits, not %s", arg);
                o.matte_set = true;
                return true;
            case 'a': {
                char* end = nullptr;
                const long v = strtol(arg, &end, 10);
                // Refuses an empty value, trailing characters and anything outside 1 to 255; with
                // 0 every pixel would stay opaque.
                if (*arg == '\0' || *end != '\0' || v < 1 || v > 255)
                    usage_error("--alpha-threshold wants a number from 1 to 255, not %s", arg);
                o.alpha_threshold = static_cast<int>(v);
                return true;
            }
            case 'i':
                if (!art_item_from_name(arg, &o.item))
                    usage_error("--item wants logo, battery, moon, unit-f or unit-c, not %s", arg);
                o.item_set = true;
                return true;
            case 'r':
                if (!parse_size(arg, &o.size))
                    usage_error("--resolution wants 1920x1080, 1280x720, 848x480 or 2496x1872, not %s", arg);
                o.size_set = true;
                return true;
            case 'p':
                o.palette_from = arg;
                return true;
            default:
                return false;
            }
        });
    // Exactly two operands are needed; the message says whether one is missing or there are too
    // many.
    if (operands.size() != 2) usage_error(operands.size() < 2 ? "IN.png and OUT.bmp are needed" : "too many operands");
    const char* in_path = operands[0].c_str();
    const char* out_path = operands[1].c_str();

    RgbaImage image;
    // Nothing is written when the PNG cannot be read or is too wide.
    if (read_png_rgba(in_path, kMaxWidth, &image) != 0) return kExitFailure;

    // The product is formed in size_t, so a large picture cannot overflow 32-bit arithmetic.
    const size_t count = static_cast<size_t>(image.width) * image.height;
    std::vector<bool> opaque(count);
    std::vector<Rgb> colours(count);
    std::unordered_map<uint32_t, uint32_t> seen;
    size_t keyed_partial = 0;
    // Each pixel is either keyed (below the threshold) or opaque with its shown colour; only keyed
    // pixels with nonzero alpha count as partly transparent for the summary line.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &image.pixels[4 * i];
        opaque[i] = p[3] >= o.alpha_threshold;
        if (!opaque[i]) {
            if (p[3] != 0) ++keyed_partial;
            continue;
        }
        colours[i] = shown_colour(p, o);
        // Counts how often each distinct shown colour occurs; these counts feed the median cut.
        ++seen[pack_rgb(colours[i])];
    }
    std::vector<ColourCount> histogram;
    histogram.reserve(seen.size());
    // Unpacks each key into red, green and blue by the shifts used here, one histogram entry per
    // distinct colour.
    for (const auto& [packed, n] : seen) {
        histogram.push_back(ColourCount{
            Rgb{static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)}, n});
    }
    // The hash order differs between libraries; sort so that the same PNG
    // always gives the same file.
    std::sort(histogram.begin(), histogram.end(),
              [](const ColourCount& a, const ColourCount& b) { return pack_rgb(a.colour) < pack_rgb(b.colour); });
    uint8_t palette_bgra[1024];
    memset(palette_bgra, 0, sizeof palette_bgra);
    std::vector<Rgb> palette;
    // With --palette, entries 0 to 254 are turned from BGRA into RGB and entry 255 keeps
    // FROM.bmp's colour, which is why --key has no effect then.
    if (!o.palette_from.empty()) {
        if (!read_palette_of(o.palette_from, palette_bgra)) return kExitFailure;
        for (size_t i = 0; i < kMaxColours; ++i)
            palette.push_back(Rgb{palette_bgra[4 * i + 2], palette_bgra[4 * i + 1], palette_bgra[4 * i]});
    } else {
        // Entries past the returned palette's size stay zero from the memset, so the written table
        // is always fully defined.
        palette = make_palette(histogram, kMaxColours);
        for (size_t i = 0; i < palette.size(); ++i) {
            palette_bgra[4 * i] = palette[i].b;
            palette_bgra[4 * i + 1] = palette[i].g;
            palette_bgra[4 * i + 2] = palette[i].r;
        }
        palette_bgra[4 * kKeyIndex] = o.key.b;
        palette_bgra[4 * kKeyIndex + 1] = o.key.g;
        palette_bgra[4 * kKeyIndex + 2] = o.key.r;
    }

    // The nearest entry is looked up once per distinct colour rather than once per pixel; with at
    // most 255 palette entries the index is never the key's.
    std::unordered_map<uint32_t, uint8_t> index_of;
    for (const ColourCount& c : histogram) {
        index_of[pack_rgb(c.colour)] = static_cast<uint8_t>(nearest_entry(palette, c.colour));
    }

    // Rounds the width up to a multiple of 4: 101 becomes 104.
    const uint32_t width4 = (image.width + 3) & ~3u;
    // Starting every byte at the key makes keyed pixels and padding columns see-through without
    // writing them.
    std::vector<uint8_t> rows(static_cast<size_t>(width4) * image.height, kKeyIndex);
    for (uint32_t r = 0; r < image.height; ++r) {
        for (uint32_t c = 0; c < image.width; ++c) {
            const size_t i = static_cast<size_t>(r) * image.width + c;
            // Every opaque pixel's colour went into the histogram, so the lookup always finds an
            // entry.
            if (opaque[i]) rows[static_cast<size_t>(r) * width4 + c] = index_of[pack_rgb(colours[i])];
        }
    }
    // A failed write returns status 1.
    if (write_bmp8(out_path, static_cast<int>(width4), static_cast<int>(image.height), palette_bgra, rows.data()) != 0) {
        return kExitFailure;
    }
    // The one-line summary goes to standard output; histogram.size() counts the colours in the
    // picture before reduction or mapping.
    if (o.palette_from.empty()) {
        printf("%s: %ux%u, %zu colours", out_path, width4, image.height, palette.size());
        if (histogram.size() > palette.size()) printf(" (reduced from %zu)", histogram.size());
    } else {
        printf("%s: %ux%u, %zu colours mapped to the palette of %s", out_path, width4, image.height, histogram.size(),
               o.palette_from.c_str());
    }
    if (keyed_partial > 0)
        printf(", %zu partly transparent pixels below alpha %d made see-through", keyed_partial, o.alpha_threshold);
    printf("\n");
    // Runs only after the file is written, so warnings about the place never change the exit
    // status 0.
    check_place(o, out_path, ArtSize{static_cast<int>(width4), static_cast<int>(image.height)});
    return kExitOk;
}
