// SPDX-License-Identifier: MIT
//
// What one stream shows on one pass: its view. A pass computes it from its
// inputs (the stamp, the stream and its size, one clock reading, the
// readings) and the composition draws it; nothing in it is written back.
#pragma once

#include <cstdint>

#include "core/stamp.h"

// What the status sources say the texts and icons show.
struct ShownTime {
    char date[32];   // in the configured order
    char time[16];   // in the configured clock
    int moon_icon;   // the number of the moon picture: 30 less the lunar day; -1: none
    bool untrusted;  // the clock reads earlier than the daemon was built: it cannot be right
};

struct SensorReadings {
    char fahrenheit[12];   // a signed decimal number, no unit
    char celsius[12];
    int32_t battery_icon;  // the number the device tree gives, -1 when it could not be read
};

struct ShownStatus {
    ShownTime time;
    SensorReadings sensors;
    const char* camera_id;  // the configured or pushed name, or the boot loader's id
    bool camera_named;      // a name of the integrator's: it may take more room than the id
    const char* lines[kTextLineCount];  // the configured or pushed text lines; empty: none
};

// The configured text lines, until pushed values replace them.
inline void take_configured_lines(const StampConfig& config, ShownStatus* status) {
    for (int i = 0; i < kTextLineCount; i++) status->lines[i] = config.line_text[i];
}

// One text of the view.
struct TextView {
    char text[255];        // UTF-8
    const char* unit;      // drawn right after the text (a reading's "°F"), or null
    int32_t x, y;          // top-left corner in stream pixels
    int32_t w, h;          // FreeType mode: the box it is rendered into
    uint8_t font_size;     // FreeType mode: pixels
    bool show;             // same-as-fast-OSD mode: its glyphs are copied (else the background alone)
    bool shown;            // it has an area at all
};

// One picture of the view: a file of the resource tree, or a background box.
struct PictureView {
    char path[256];        // empty for a box
    int32_t x, y;          // top-left corner in stream pixels
    int32_t w, h;          // a box's size
    BmpKind kind;
    bool shown;
};

struct StreamView {
    TextView texts[kTextItemCount];         // by text slot
    PictureView pictures[kBmpItemCount];    // by picture slot
    TextView lines[kTextLineCount];         // the integrator's text lines (FreeType mode)
};
