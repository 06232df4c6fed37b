// SPDX-License-Identifier: MIT
//
// The daemon's one record of settings and overlay content, with its
// compiled-in defaults, and the small run-time state shared by the status
// sources and the composition passes.
#pragma once

#include <cstdint>
#include <vector>

#include "text2bitmap.h"

constexpr int kTextItemCount = 5;
constexpr int kBmpItemCount = 7;
// Streams 0 to 7: the driver keeps one overlay record per stream.
constexpr int kStreamCount = 8;

// Text slots.
enum TextSlot { kTextCameraId = 0, kTextFahrenheit = 1, kTextCelsius = 2, kTextDate = 3, kTextTime = 4 };
// Bitmap slots.
enum BmpSlot {
    kBmpLogo = 0, kBmpBox1 = 1, kBmpBox2 = 2, kBmpBattery = 3, kBmpMoon = 4,
    kBmpIcon02 = 5, kBmpIcon01 = 6
};

// How a bitmap item is drawn: with its own palette, or as a one-colour
// silhouette (the two temperature-unit icons, in the colour of their palette
// entry 255).
enum BmpKind : int32_t { kBmpOwnPalette = 1, kBmpSilhouetteFahrenheit = 3, kBmpSilhouetteCelsius = 4 };

inline bool is_silhouette(BmpKind kind) { return kind == kBmpSilhouetteFahrenheit || kind == kBmpSilhouetteCelsius; }

// Descriptor of the rendered text of the last composition of an item.
struct TextBitmap {
    uint16_t width;
    uint16_t height;
    uint32_t pitch;
    uint16_t offset_x;
    uint16_t offset_y;
    uint16_t text_width;
    uint16_t text_height;
    // The rendered rows while the composer copies them into the buffer; the
    // composer owns the block and clears this before it returns.
    const uint8_t* data;
    uint8_t valid;
};

struct TextItem {
    char text[255];
    char font_path[128];
    uint8_t font_size;        // 0 means 32
    TextBitmap bitmap;
    int32_t x, y;
    int32_t w, h;
    uint8_t color[3];         // red, green, blue
    const uint8_t* glyph_index_mem; // borrowed from the glyph set in use
    const uint8_t* glyph_mem;       // borrowed from the glyph set in use
    const int8_t* glyph_lookup;     // borrowed: the set's first entry per byte code (null: search the index)
    uint32_t glyph_index_size; // byte lengths of the two blocks, so that every
    uint32_t glyph_mem_size;   // glyph read stays inside them
    uint8_t res_index;
    uint8_t font_attr_set;
    int32_t show;
};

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
    uint8_t palette_alpha[256];  // the palette's fourth byte as read; nothing uses it
    std::vector<uint8_t> data;
    int32_t data_size;
    uint8_t loaded;
};

// One bitmap overlay. The picture it shows belongs to its path, not to the
// item: each stream loads and draws the picture that the path names on its
// own pass (overlay/image_store.h), so streams of different sizes show their
// own pictures and an icon whose path changes shows the new picture.
struct BmpItem {
    BmpHeader header;  // the background boxes keep their size in bmp_width and bmp_height
    char path[256];
    int32_t x, y;
    BmpKind kind;
};

struct OverlaySettings {
    int32_t days_before_month[12];
    int32_t days_before_month_leap[12];
    int32_t qz_adc_channel_num;
    uint8_t running;          // signals are taken synchronously, so a plain byte suffices
    TextItem text_items[kTextItemCount];
    uint8_t key_color_index;
    uint8_t fill_background;
    char resource_dir[256];
    int32_t battery_index;
    int32_t sensor_refresh_pending;
    int32_t auto_mode;
    int32_t stream_id;
    char qirel_prefix_path[256];
    PixelValues text_pixel_type;
    int32_t tick_rearm_pending;
    int32_t flag_linuxosd_same_fastosd; // the tick tests its low byte
    int32_t camera_id_on_osd;
    int32_t fastosd_tick_rearm_pending;
    char ttf_font_path[256];
    int32_t camera_id_on_osd_raw;
    BmpItem bmp_items[kBmpItemCount];
};

extern OverlaySettings g_settings;

// The stream the same-as-fast-OSD pass is working on; the date refresher
// keeps its own clock for stream 1.
extern int32_t g_update_stream_id;

// Puts the record and `g_update_stream_id` back to their start values (the
// compiled-in defaults). The daemon starts with them; tests call it through
// the daemon-wide reset.
void settings_initialise();
