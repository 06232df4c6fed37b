// SPDX-License-Identifier: MIT
//
// The per-resolution layout of the FreeType mode: font size, box sizes and
// places of the five texts, and the places of the bitmaps.
#pragma once

#include <cstdint>

struct TextItem;

struct LayoutPoint {
    int32_t x, y;
};

// One text box (the readings' boxes are in `unit_readings`).
struct LayoutTextBox {
    int32_t x, y, w;
};

struct ResolutionLayout {
    uint32_t width, height;
    uint8_t font_size;        // of every text item
    int32_t text_height;      // box height of every text item
    LayoutTextBox texts[5];   // indexed by text slot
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
};

// The layout of a stream of `width` x `height`, or null for a size the mode
// does not support.
const ResolutionLayout* freetype_layout_for(uint32_t width, uint32_t height);

// Writes the font size and the box width and height of every text item.
void apply_freetype_text_sizes(const ResolutionLayout& layout);

// Writes the places of the text items (the readings in their unit boxes),
// the places of the bitmap items, and the logo and unit-icon paths under
// `resource_dir`.
void apply_freetype_positions(const ResolutionLayout& layout);

// The unit drawn after a temperature reading's number in the FreeType mode
// ("°F" or "°C", or "F" / "C" where the layout has no room for the degree
// sign), for text item `item`; null for every other item. The unit is drawn
// with the number but is not part of the item's text.
const wchar_t* freetype_reading_unit(const TextItem* item);
