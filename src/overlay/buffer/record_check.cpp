// SPDX-License-Identifier: MIT

#include "overlay/buffer/record_check.h"

#include <cstdio>
#include <cstring>

#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

enum Rule {
    kWidthPastPitch,
    kPitchUnaligned,
    kHeightUnaligned,
    kTotalSizeWrong,
    kStartUnaligned,
    kRowsUnaligned,
    kRowsOutsideSlot,
    kClutOutsideRegion,
    kOverlap,
    kRuleCount
};

// An empty text is shown as an area with no columns and no bytes; any other
// area says where pixels are.
bool holds_pixels(const OverlayArea& a) { return a.width != 0 || a.pitch != 0 || a.total_size != 0; }

uint64_t end_of(const OverlayArea& a) { return static_cast<uint64_t>(a.data_offset) + a.total_size; }

// The first rule broken, with its description in `why`; kRuleCount when none.
int broken_rule(const OverlayInsert& record, int area, const SlotBounds& bounds, char* why, int why_size) {
    const OverlayArea& a = record.areas[area];
    if (a.width > a.pitch) {
        snprintf(why, why_size, "width %u is larger than the pitch %u", a.width, a.pitch);
        return kWidthPastPitch;
    }
    if (a.pitch % 32 != 0) {
        snprintf(why, why_size, "pitch %u is not a multiple of 32", a.pitch);
        return kPitchUnaligned;
    }
    if (a.height % 4 != 0) {
        snprintf(why, why_size, "height %u is not a multiple of 4", a.height);
        return kHeightUnaligned;
    }
    if (a.total_size != static_cast<uint32_t>(a.pitch) * a.height) {
        snprintf(why, why_size, "total size %u is not pitch %u x height %u", a.total_size, a.pitch, a.height);
        return kTotalSizeWrong;
    }
    if (a.start_x % 4 != 0 || a.start_y % 4 != 0) {
        snprintf(why, why_size, "start (%u, %u) is not on a multiple of 4", a.start_x, a.start_y);
        return kStartUnaligned;
    }
    if (a.data_offset % 32 != 0) {
        snprintf(why, why_size, "rows start at %u, not on a multiple of 32", a.data_offset);
        return kRowsUnaligned;
    }
    if (a.data_offset < bounds.slot_start || end_of(a) > bounds.slot_end || end_of(a) > bounds.buffer_size) {
        snprintf(why, why_size, "rows %u to %llu lie outside the stream's slot %u to %u", a.data_offset,
                 static_cast<unsigned long long>(end_of(a)), bounds.slot_start, bounds.slot_end);
        return kRowsOutsideSlot;
    }
    if (static_cast<uint64_t>(a.clut_offset) + kClutSize > kClutRegionSize) {
        snprintf(why, why_size, "colour table at %u lies outside the colour-table region", a.clut_offset);
        return kClutOutsideRegion;
    }
    for (int other = 0; other < area; ++other) {
        const OverlayArea& b = record.areas[other];
        if (b.enable == 0 || b.total_size == 0 || a.total_size == 0) continue;
        if (a.data_offset < end_of(b) && b.data_offset < end_of(a)) {
            snprintf(why, why_size, "rows overlap those of area %d", other);
            return kOverlap;
        }
    }
    return kRuleCount;
}

// The record each stream last sent, as it was before the check, when the
// check found nothing to switch off: the same record again, to the same
// slot and frame, passes again and is cut the same, so it is sent as it was
// without checking each area anew. A record the check changed is checked on
// every pass (its lines are said once, by the check).
struct CheckedRecord {
    bool valid;
    OverlayInsert checked;
    SlotBounds bounds;
    int first_data_slot;
    FrameSize frame;
    OverlayInsert sent;
};
CheckedRecord last_checked[kStreamCount];

bool same_as_last_checked(const CheckedRecord& c, const OverlayInsert& record, int first_data_slot,
                          FrameSize frame) {
    return c.valid && c.first_data_slot == first_data_slot && c.frame.width == frame.width &&
           c.frame.height == frame.height && c.bounds.buffer_size == overlay_buffer_size &&
           memcmp(&c.checked, &record, sizeof record) == 0;
}

}  // namespace

const char* overlay_area_fault(const OverlayInsert& record, int area, const SlotBounds& bounds, char* why,
                               int why_size) {
    const OverlayArea& a = record.areas[area];
    if (a.enable == 0 || !holds_pixels(a)) return nullptr;
    return broken_rule(record, area, bounds, why, why_size) == kRuleCount ? nullptr : why;
}

int check_overlay_insert(int stream, int first_data_slot) {
    OverlayInsert& record = overlay_inserts[stream];
    const uint8_t* slot = stream_slot_start(stream + first_data_slot);
    const uint32_t slot_start = slot == nullptr ? 0 : static_cast<uint32_t>(slot - overlay_buffer);
    const SlotBounds bounds{slot_start, slot == nullptr ? 0 : slot_start + stream_budget, overlay_buffer_size};
    int switched_off = 0;
    for (int area = 0; area < kOverlayAreaCount; ++area) {
        OverlayArea& a = record.areas[area];
        if (a.enable == 0 || !holds_pixels(a)) continue;
        char why[160];
        const int rule = broken_rule(record, area, bounds, why, sizeof why);
        uint16_t& said = area_memory(stream, area).said_rules;
        if (rule == kRuleCount) {
            said = 0;
            continue;
        }
        a.enable = 0;
        ++switched_off;
        const uint16_t bit = static_cast<uint16_t>(1u << rule);
        if (said & bit) continue;
        said |= bit;
        printf("Stream %d area %d switched off: %s\n", stream, area, why);
    }
    return switched_off;
}

void clip_to_frame(OverlayInsert* record, FrameSize frame) {
    for (OverlayArea& a : record->areas) {
        if (a.enable == 0) continue;
        if (a.start_x >= frame.width || a.start_y >= frame.height) {
            a.enable = 0;
            continue;
        }
        if (a.start_x + static_cast<uint32_t>(a.width) > frame.width)
            a.width = static_cast<uint16_t>(frame.width - a.start_x);
        if (a.start_y + static_cast<uint32_t>(a.height) > frame.height) {
            // Whole groups of four rows, as every height is.
            a.height = static_cast<uint16_t>((frame.height - a.start_y) & ~3u);
            a.total_size = static_cast<uint32_t>(a.pitch) * a.height;
        }
        if (a.width == 0 || a.height == 0 || a.total_size == 0) a.enable = 0;
    }
}

int submit_checked_overlay_insert(int stream, int first_data_slot, FrameSize frame) {
    CheckedRecord& last = last_checked[stream];
    // The slot's place follows the buffer: a new mapping is checked anew.
    const uint8_t* slot = stream_slot_start(stream + first_data_slot);
    const uint32_t slot_start = slot == nullptr ? 0 : static_cast<uint32_t>(slot - overlay_buffer);
    if (!same_as_last_checked(last, overlay_inserts[stream], first_data_slot, frame) ||
        last.bounds.slot_start != slot_start || last.bounds.slot_end != slot_start + stream_budget) {
        last.valid = false;
        last.checked = overlay_inserts[stream];
        const bool kept = check_overlay_insert(stream, first_data_slot) == 0;
        last.sent = overlay_inserts[stream];
        clip_to_frame(&last.sent, frame);
        last.bounds = SlotBounds{slot_start, slot_start + stream_budget, overlay_buffer_size};
        last.first_data_slot = first_data_slot;
        last.frame = frame;
        last.valid = kept && slot != nullptr;
    }
    // The driver may write into the record it is given: it gets a copy.
    OverlayInsert sent = last.sent;
    if (submit_overlay_record(sent) < 0) {
        perror("IAV_IOC_SET_OVERLAY_INSERT");
        return -1;
    }
    return 0;
}

void record_check_reset() {
    for (CheckedRecord& c : last_checked) c.valid = false;
}
