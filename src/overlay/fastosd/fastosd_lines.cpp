// SPDX-License-Identifier: MIT

#include "overlay/fastosd/fastosd_lines.h"

#include <cstdio>

#include "core/resolutions.h"
#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/area_result.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/fastosd/glyph_text_area.h"

namespace {

// Text slot n sits in area 7 + n, the numbering the stamp's own texts use in the composition.
constexpr int kFirstTextArea = 7;

// kNo comes first, so a value-initialised note means nothing has been said for the line.
enum class LeftOut : uint8_t { kNo, kNoArea, kMissingCharacter, kPastEdge, kOverBudget };

// The last message said for a line. A new one is printed only when the cause or the amount
// changes: a line said to be 240 pixels wide is said again at 250.
struct LineNote {
    LeftOut cause;
    uint64_t amount;
};

struct StreamLines {
    LineNote notes[kTextLineCount];
    // A bit per area; the twelve areas fit in 16 bits.
    uint16_t areas_taken;  // a bit per area a line took on the last pass
};

// Indexed by the cursor's stream and kept across passes.
StreamLines streams[kStreamCount];

// True when this cause and amount have not been said yet.
bool first_time(LineNote& note, LeftOut cause, uint64_t amount) {
    if (note.cause == cause && note.amount == amount) return false;
    note = LineNote{cause, amount};
    return true;
}

// The areas whose items are switched off, in the order lines take them.
int free_areas(const StreamView& view, int* areas) {
    // The logo and the two boxes are never listed. With only the battery and text slot 0 switched
    // off, the list is {3, 7}, and the first two shown lines take them in that order.
    int count = 0;
    for (int slot = kBmpBattery; slot <= kBmpIcon01; slot++)
        if (!view.pictures[slot].shown) areas[count++] = slot;
    for (int slot = 0; slot < kTextItemCount; slot++)
        if (!view.texts[slot].shown) areas[count++] = kFirstTextArea + slot;
    return count;
}

}  // namespace

void compose_fastosd_lines(SlotCursor* cursor, const StreamView& view, const FontResource& set, int res_index,
                           const TextLook& look, uint32_t stream_width) {
    const int stream = cursor->stream;
    StreamLines& lines = streams[stream];
    int areas[kBmpItemCount + kTextItemCount];
    const int free_count = free_areas(view, areas);
    int next_free = 0;
    uint16_t taken = 0;
    for (int line = 0; line < kTextLineCount; line++) {
        const TextView& item = view.lines[line];
        LineNote& note = lines.notes[line];
        // Clearing the note makes the line's message print again if it comes back later with the
        // same fault.
        if (!item.shown) {
            note = LineNote{};
            continue;
        }
        // Once the free areas are used up, every later shown line ends here.
        if (next_free == free_count) {
            if (first_time(note, LeftOut::kNoArea, 0))
                printf("text line %d finds no free area in stream %d (switch an item off to make room): left out\n",
                       line + 1, stream);
            continue;
        }
        GlyphTextExtent extent{};
        // A non-negative result is the 0-based position of the first character the set lacks, so
        // the message adds one.
        const int missing = glyph_text_extent(item, set, res_index, &extent);
        if (missing >= 0) {
            if (first_time(note, LeftOut::kMissingCharacter, static_cast<uint64_t>(missing)))
                printf("text line %d: the glyph set for %s has no character %d of the line: left out\n", line + 1,
                       kResolutions[res_index].name, missing + 1);
            continue;
        }
        // A line too large for a record is reported with the past-edge message.
        if (passes_right_edge(item.x, extent.width, stream_width) || !extent.fits_record) {
            if (first_time(note, LeftOut::kPastEdge, extent.width))
                printf("text line %d is %llu pixels wide and would pass the right edge of stream %d: left out\n",
                       line + 1, static_cast<unsigned long long>(extent.width), stream);
            continue;
        }
        // An area is used up only after the checks above pass, so a line left out earlier does not
        // cost the next line its area.
        const int area = areas[next_free++];
        const uint32_t room = room_left(*cursor);
        uint32_t size = 0;
        const int result = insert_string_ovlerylay_cpio_same_fastosd(stream, area, cursor->position, item, set,
                                                                     res_index, look, stream_width, &size, room);
        // Over budget either when the insertion says so or when it reports a size larger than the
        // room it was given.
        if (result == kAreaOverBudget || (result >= 0 && size > room)) {
            if (first_time(note, LeftOut::kOverBudget, size))
                printf("text line %d takes %u bytes, more than the %u bytes of stream %d's %u-byte budget left for "
                       "it: left out\n",
                       line + 1, static_cast<unsigned>(size), static_cast<unsigned>(room), stream,
                       static_cast<unsigned>(stream_budget));
        } else if (result >= 0) {
            note = LineNote{};
            taken |= static_cast<uint16_t>(1u << area);
        }
        // Booked as a picture is: a line that does not fit is switched off
        // and forgotten, and never fails the pass.
        book_area(cursor, area, result, size, false);
    }
    // An area a line left that no item or line took again shows nothing.
    for (int area = 0; area < kOverlayAreaCount; area++) {
        // Only areas a line held on the previous pass but not on this one are looked at.
        const uint16_t bit = static_cast<uint16_t>(1u << area);
        if ((lines.areas_taken & bit) == 0 || (taken & bit) != 0) continue;
        bool item_shown = false;
        if (area < kBmpItemCount) item_shown = view.pictures[area].shown;
        if (area >= kFirstTextArea) item_shown = view.texts[area - kFirstTextArea].shown;
        // The area's own item drew into it on this pass, so it stays enabled.
        if (item_shown) continue;
        overlay_inserts[stream].areas[area].enable = 0;
        forget_area(stream, area);
    }
    // The next pass compares its lines against this one's.
    lines.areas_taken = taken;
}

void fastosd_lines_reset() {
    for (StreamLines& s : streams) s = StreamLines{};
}
