// SPDX-License-Identifier: MIT
//
// Whether a text area still shows what it would show now. Only the time
// changes every second, the date once a day and the other texts almost
// never, so a text whose content, place, size and source are those of the
// stream's last pass is not rendered or copied again: its bytes in the
// buffer and its entry in the record are already right (the area's memory,
// overlay/buffer/area_memory.h, keeps what it was made from). The driver
// still gets the whole record on every pass.
#pragma once

#include <cstdint>

#include "core/stream_view.h"
#include "overlay/buffer/area_memory.h"

// Where and from what an area's text is composed: the glyph set in use (null
// for the font) and the resolution it belongs to, the font's path and outline
// (FreeType mode), the area's first byte in the buffer and, where the right
// edge matters, the stream's width (else 0).
struct TextAreaPlace {
    const void* source;
    uint8_t res_index;
    const char* font_path;
    uint8_t outline_width;
    uint32_t data_offset;
    uint32_t stream_width;
};

// True when area `area` of stream `stream` was composed from `text` as it is
// now, at `place`, on the stream's last pass, and its entry in the record is
// still the one that pass wrote: `*size` then receives its size and
// `*warned` whether that pass moved it onto the stream's right edge.
bool text_area_unchanged(int stream, int area, const TextView& text, const TextAreaPlace& place, uint32_t* size,
                         bool* warned);

// True when area `area` of stream `stream` was composed on the stream's last
// pass from `text` as it is now in everything but its characters, at
// `place`, and its entry is still the one that pass wrote: the area's bytes
// then hold that pass's text, and only the characters that changed need
// drawing again.
bool text_area_differs_only_in_text(int stream, int area, const TextView& text, const TextAreaPlace& place);

// Remembers what the area now shows (after its entry has been filled).
void remember_text_area(int stream, int area, const TextView& text, const TextAreaPlace& place, uint32_t size,
                        bool warned);

// Forgets the area's text: it is composed afresh on its next pass.
void forget_text_area(int stream, int area);

// Test hook: with `on` every text is rendered and copied on every pass, as
// the same buffer must then result.
void recompose_every_text(bool on);

// Forgets the text of every area of stream `stream`: a try at its areas
// stopped half-way, and none is known to be right any more.
void forget_text_areas(int stream);
