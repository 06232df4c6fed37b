// SPDX-License-Identifier: MIT
//
// The stamp: everything the daemon was told at start, as one value. The
// command line, the configuration file and the boot loader's facts that the
// daemon keeps are read into it once, checked, and from then on it is only
// read: every pass gets it by const reference and computes what it shows
// from it, writing nothing back. Replacing the stamp between two passes is
// one assignment.
#pragma once

#include <cstdint>

#include "core/stamp_config.h"
#include "text2bitmap.h"

// Streams 0 to 7: the driver keeps one overlay record per stream.
constexpr int kStreamCount = 8;

// The texts of the stamp, by slot.
constexpr int kTextItemCount = 5;
enum TextSlot { kTextCameraId = 0, kTextFahrenheit = 1, kTextCelsius = 2, kTextDate = 3, kTextTime = 4 };

// The pictures of the stamp, by slot; the two boxes have no file.
constexpr int kBmpItemCount = 7;
enum BmpSlot {
    kBmpLogo = 0, kBmpBox1 = 1, kBmpBox2 = 2, kBmpBattery = 3, kBmpMoon = 4,
    kBmpIcon02 = 5, kBmpIcon01 = 6
};

// How a picture is drawn: with its own palette, or as a one-colour
// silhouette (the two temperature-unit icons, in the colour of their palette
// entry 255).
enum BmpKind : int32_t { kBmpOwnPalette = 1, kBmpSilhouetteFahrenheit = 3, kBmpSilhouetteCelsius = 4 };

inline bool is_silhouette(BmpKind kind) { return kind == kBmpSilhouetteFahrenheit || kind == kBmpSilhouetteCelsius; }

// The palette index that marks the see-through pixels of every picture; in
// area 0 it is opaque black instead, and the background boxes are drawn in it.
constexpr uint8_t kKeyColorIndex = 255;
constexpr bool kFillBackground = true;

// The pixel values of rendered text: the background that every text block
// is filled with (see-through), the foreground of monochrome text and the
// outline's border.
constexpr PixelValues kTextPixels{30, 255, 1, 0};

// The two ways of composing a stream, fixed by -f for the life of the
// process: the boot loader's pre-rendered glyph sets at its own places, or
// texts rendered from a TrueType font.
enum class ComposeMode : uint8_t { kSameAsFastOsd, kFreeType };

struct Stamp {
    // From the command line.
    ComposeMode mode;
    int32_t adc_channel;          // -c: the temperature sensor's ADC input
    char prefix[256];             // -p: the root of the resource tree
    char font_path[256];          // -l: the FreeType mode's font
    bool autorun;                 // -r: keep the overlay fresh until told to stop
    int32_t first_stream;         // the first stream -s named: its record is hidden at the end
    bool streams[kStreamCount];   // every stream -s named
    char config_path[256];        // --config; empty: /etc/stampel.conf
    bool quiet;                   // -q: the log level quiet, whatever the file says
    // From the configuration file.
    StampConfig config;
    // From the boot loader: whether the same-as-fast-OSD mode draws the
    // camera id's glyphs (kx_camraid_on_osd; -1 when it could not be read).
    int32_t camera_id_on_osd;
};

// The stamp of a daemon started without options or a configuration file.
Stamp default_stamp();

// Whether text slot `slot` is shown: switched on in the configuration, and
// for a reading its unit chosen.
bool text_shown(const StampConfig& config, int slot);

// Whether picture slot `slot` is shown (the unit pictures follow the unit).
bool picture_shown(const StampConfig& config, int slot);

// What every text looks like: its colour (the configured one in the FreeType
// mode; the glyph sets keep the boot loader's white), and the outline the
// FreeType mode draws around it.
struct TextLook {
    uint8_t color[3];           // red, green, blue
    bool outlined;
    uint8_t outline_color[3];
};
TextLook text_look(const Stamp& stamp);
