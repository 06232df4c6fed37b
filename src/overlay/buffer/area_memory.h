// SPDX-License-Identifier: MIT
//
// What each area of each stream shows, remembered in one place. The record
// the driver last took is the truth of what a stream shows; everything kept
// here beside it carries the key it was made from, and is trusted only while
// that key and the record still agree. Anything that leaves an area without
// its drawing forgets it in one call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/stamp.h"
#include "overlay/resources/file_stamp.h"
#include "overlay/resources/image_store.h"
#include "platform/driver_records.h"

// Everything a text area's bytes and entry depend on.
struct TextAreaKey {
    char text[255];
    char unit[8];
    const void* source;       // the glyph set in use, or null for the font
    char font_path[256];
    uint32_t font_size;
    uint8_t outline_width;
    int32_t x, y, w, h;
    bool show;
    uint32_t stream_width;
    uint8_t res_index;
    uint32_t data_offset;
};

// Where each character of a FreeType text was drawn, when the text fit on one
// line: the next text of the area, the same but for some of its characters
// (the time, each second), is drawn again only from the first that changed.
constexpr size_t kMaxTextChars = 254;
struct TextCells {
    bool valid;
    uint32_t pitch;
    uint32_t rows;
    int32_t line_height;
    size_t count;
    wchar_t chars[kMaxTextChars + 1];
    int32_t pen[kMaxTextChars + 1];  // where character i starts; pen[count] is the end
    int32_t ink_end[kMaxTextChars];  // FreeType mode: the column past the last one character i may have written
};

// A picture or box left out of the stream because it did not fit in what the
// budget had left for it.
struct LeftOutNote {
    bool set;        // left out and not drawn since
    bool this_try;   // left out by the stream's latest try
    bool said;
    char name[256];
    FileStamp stamp;
    uint32_t size;
    uint32_t room;
};

struct AreaMemory {
    // A picture or box drawn into the stream's slot (drawn once, then only
    // counted): the picture (one user of it) or the box, and its bytes.
    StoredImage* image;
    bool box;
    int32_t box_x, box_y, box_w, box_h;
    uint32_t data_offset;
    uint32_t size;
    bool shown;                  // the stream's record shows this drawing
    bool has_clut_slot;          // it is shown through a colour-table slot:
    int clut_slot;               // this one
    // A text composed on the stream's last pass: what from, and the entry it
    // left in the record.
    bool text_valid;
    TextAreaKey text_key;
    OverlayArea entry;
    uint32_t text_size;
    bool warned;                 // moved onto the stream's right edge
    TextCells cells;
    // Not drawn for want of room: why, said once.
    LeftOutNote left_out;
    // The record's rules this area was said to break (one bit a rule).
    uint16_t said_rules;
    // A box whose logo was not there was said (until the box is drawn).
    bool said_no_logo;
    // A text's character that the glyph set `missing_set` lacks was said
    // (until a text of the area is drawn).
    bool said_missing_char;
    uint8_t missing_char;
    const void* missing_set;
    // A text that is no UTF-8 was said (a hash of its bytes), until a text
    // of the area is drawn.
    bool said_unreadable_text;
    uint32_t unreadable_text_hash;
};

// The memory of area `area` (0 to 11) of stream `stream` (0 to 7).
AreaMemory& area_memory(int stream, int area);

// The memories of all twelve areas of stream `stream`, by area.
AreaMemory* stream_memory(int stream);

// The area no longer shows what it showed: an area that showed a drawing is
// switched off in the stream's record (later areas of a pass may overwrite
// its bytes), its picture loses a user, its colour-table slot is given up,
// and its text and laid-out cells are forgotten, so that it is drawn afresh
// when it can be shown again. The left-out note stays: it says why.
void forget_area(int stream, int area);

// Forgets every area of the stream.
void forget_stream(int stream);

// Forgets the text of every area of every stream (a glyph set or the font
// changed): each is composed afresh on its next pass.
void forget_every_text();

// Makes the whole table resident, whatever it holds. It is the daemon's
// largest: written through once, early, memory then stays what it is for
// the daemon's life, whichever streams and areas a later fault brings into
// use, and a camera short of memory finds out at start.
void keep_area_memory_resident();

// Forgets everything without touching the records, releasing every picture
// the areas hold, as at process start.
void area_memory_reset();
