// SPDX-License-Identifier: MIT
//
// What each text area of each stream showed after its last pass. Only the
// time changes every second, the date once a day and the other texts almost
// never, so a text whose content, place, size and source are the same as in
// the stream's last pass is not rendered or copied again: its bytes in the
// buffer and its area entry are already right. The driver still gets the
// whole record on every pass.
#pragma once

#include <cstdint>

#include "core/settings.h"
#include "platform/driver_records.h"

// Everything a text area's bytes and entry depend on.
struct TextAreaKey {
    char text[sizeof(TextItem::text)];
    const void* source;       // the glyph set in use, or null for the font
    char font_path[sizeof(TextItem::font_path)];
    uint32_t font_size;
    int32_t x, y, w, h;
    int32_t show;
    uint32_t stream_width;
    uint8_t res_index;
    uint8_t background;
    uint32_t data_offset;
};

// Where and from what an area's text is composed: the glyph set in use (null
// for the font), the area's first byte in the buffer and, where the right
// edge matters, the stream's width (else 0).
struct TextAreaPlace {
    const void* source;
    uint32_t data_offset;
    uint32_t stream_width;
};

// True when area `area` of stream `stream` was composed from `item` as it is
// now, at `place`, on the stream's last pass, and its entry in the record is
// still the one that pass wrote: `*size` then receives its size, `*warned`
// whether that pass moved it onto the stream's right edge, and the item's
// `bitmap` is described as then.
bool text_area_unchanged(int stream, int area, TextItem* item, const TextAreaPlace& place, uint32_t* size,
                         bool* warned);

// True when area `area` of stream `stream` was composed on the stream's last
// pass from `item` as it is now in everything but its text, at `place`, and
// its entry is still the one that pass wrote: the area's bytes then hold that
// pass's text, and only the characters that changed need drawing again.
bool text_area_differs_only_in_text(int stream, int area, const TextItem& item, const TextAreaPlace& place);

// Remembers what the area now shows (after its entry has been filled).
void remember_text_area(int stream, int area, const TextItem& item, const TextAreaPlace& place, uint32_t size,
                        bool warned);

// Forgets one area (it failed or was switched off) or all of a stream's.
void forget_text_area(int stream, int area);
void forget_text_areas(int stream);

// Test hook: with `on` every text is rendered and copied on every pass, as
// the same buffer must then result.
void recompose_every_text(bool on);

// Forgets everything, as at process start.
void text_memory_reset();
