// SPDX-License-Identifier: MIT

#include "overlay/freetype/text_lines.h"

#include <cstdio>

#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/area_result.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

constexpr int kLineAreas[kTextLineCount] = {10, 11, 6, 7};

enum class LeftOut : uint8_t { kNo, kTooWide, kOverBudget };

// What was last said about a line of a stream, so that a line left out for
// the same cause on every pass is said once.
struct LineNote {
    LeftOut cause;
    uint32_t amount;  // the width or the size that was said
};

LineNote notes[kStreamCount][kTextLineCount];

void switch_off(int stream, int area) {
    if (overlay_inserts[stream].areas[area].enable == 0) return;
    overlay_inserts[stream].areas[area].enable = 0;
    forget_area(stream, area);
}

// True when this cause and amount have not been said yet.
bool first_time(int stream, int line, LeftOut cause, uint32_t amount) {
    LineNote& note = notes[stream][line];
    if (note.cause == cause && note.amount == amount) return false;
    note = LineNote{cause, amount};
    return true;
}

}  // namespace

int text_line_area(int line) { return kLineAreas[line]; }

void compose_text_lines(SlotCursor* cursor, const StreamView& view, const FreeTypeFont& font,
                        const TextLook& look) {
    const int stream = cursor->stream;
    for (int line = 0; line < kTextLineCount; line++) {
        const TextView& item = view.lines[line];
        const int area = kLineAreas[line];
        if (!item.shown) {
            notes[stream][line] = LineNote{};
            switch_off(stream, area);
            continue;
        }
        int32_t width = 0;
        int32_t box_width = 0;
        if (freetype_text_extent(item, font, &width, &box_width) != 0) {
            // A font that cannot be had was said by the stamp's own texts.
            switch_off(stream, area);
            continue;
        }
        if (width > item.w) {
            if (first_time(stream, line, LeftOut::kTooWide, static_cast<uint32_t>(width)))
                printf("text line %d is %d pixels wide, more than the %d pixels of its room in stream %d: left out\n",
                       line + 1, static_cast<int>(width), static_cast<int>(item.w), stream);
            switch_off(stream, area);
            continue;
        }
        const uint32_t room = room_left(*cursor);
        uint32_t size = 0;
        const int result = insert_string_ovlerylay_new_cpio(stream, area, item, font, look, cursor->position, &size, room);
        if (result == kAreaOverBudget || (result >= 0 && size > room)) {
            if (first_time(stream, line, LeftOut::kOverBudget, size))
                printf("text line %d takes %u bytes, more than the %u bytes of stream %d's %u-byte budget left for "
                       "it: left out\n",
                       line + 1, static_cast<unsigned>(size), static_cast<unsigned>(room), stream,
                       static_cast<unsigned>(stream_budget));
        } else if (result >= 0) {
            notes[stream][line] = LineNote{};
        }
        // Booked as a picture is: a line that does not fit is switched off
        // and forgotten, and never fails the pass.
        book_area(cursor, area, result, size, false);
    }
}

void text_lines_reset() {
    for (auto& stream : notes)
        for (LineNote& note : stream) note = LineNote{};
}
