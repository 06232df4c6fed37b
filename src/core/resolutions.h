// SPDX-License-Identifier: MIT
//
// The stream sizes the daemon draws, one row each with every fact that
// depends on the size: its glyph set, the columns some glyphs take, where
// each composition mode puts every item, the room the 12-hour clock takes,
// and the configuration key of its FreeType text size. A new size is one row
// with its two layouts.
//
// The row's place in the table is the stream's resolution index (res_index):
// 0 1920x1080, 1 1280x720, 2 848x480, 3 2496x1872.
#pragma once

#include <cstdint>

struct LayoutPoint {
    int32_t x, y;
};

struct LayoutBox {
    int32_t x, y, w, h;
};

// The same-as-fast-OSD mode: the places where the boot loader's own display
// draws each item, so that the overlay does not move when the daemon takes
// over.
struct FastOsdLayout {
    LayoutPoint camera_id;
    // The readings are right-aligned on their base: x = base + (2 - length)
    // x digit_step, from the minus base when the reading begins with "-".
    int32_t fahrenheit_x, fahrenheit_minus_x, fahrenheit_y;
    int32_t celsius_x, celsius_minus_x, celsius_y;
    int32_t digit_step;
    LayoutPoint date, time, logo;
    LayoutBox box1, box2;
    LayoutPoint battery, moon, icon02, icon01;
    // The 12-hour time ("09:00:03 PM") is three glyphs longer: how far
    // everything right of the camera id moves left so that the time ends
    // inside the frame.
    int32_t twelve_hour_shift;
};

// One text box of the FreeType mode.
struct LayoutTextBox {
    int32_t x, y, w;
};

// The FreeType mode: font size, the text boxes and the pictures' places.
struct FreeTypeLayout {
    uint8_t font_size;        // of every text
    int32_t text_height;      // box height of every text
    LayoutTextBox texts[5];   // camera id, Fahrenheit, Celsius, date, time
    LayoutPoint logo, battery, moon, icon02, icon01;
    // The readings with their units as text ("71°F"), left-aligned in two
    // boxes between the moon and the date; a single reading takes the first.
    LayoutTextBox unit_readings[2];
    bool degree_sign;         // the smallest size writes "71F": "°" would not fit
    int32_t name_w;           // the camera id box for a configured name: up to the battery
    // The 12-hour clock's longer time ("08:30:00 PM") takes a wider box at
    // the right edge; the date, readings, moon and battery (and, where
    // `shift_camera_id`, the camera id) move left by `shift` to make room.
    struct TwelveHour {
        int32_t shift;
        bool shift_camera_id;
        int32_t time_x, time_w;
    } twelve_hour;
    // The integrator's text lines, one box each in the text size, stacked
    // above the strip on the right half, clear of the logo at the left.
    LayoutTextBox lines[4];
};

// Columns a glyph of the same-as-fast-OSD mode takes where it is not the
// set's cell width: "/", "1", ":" and "W", and "0" where `zero_narrow` (the
// glyph's own width less one).
struct GlyphAdvances {
    uint32_t slash, one, colon, wide_w;
    bool zero_narrow;
};

struct Resolution {
    uint32_t width, height;
    const char* name;                 // "1920x1080", as messages name it
    int glyph_file_number;            // N of the glyph files N_f_i.bin and N_f_m.bin
    GlyphAdvances advances;
    FastOsdLayout fastosd;
    FreeTypeLayout freetype;
    const char* pixel_size_key;       // the configuration key of the FreeType text size
    uint8_t largest_pixel_size;       // the text box height: a larger font would be cut
};

constexpr int kResolutionCount = 4;

// Indexed by resolution index.
extern const Resolution kResolutions[kResolutionCount];

// The resolution index of a stream size, or -1 for a size without a row.
int resolution_index(uint32_t width, uint32_t height);
