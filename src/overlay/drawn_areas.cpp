/*
 * Remembers, per stream and area, which source was drawn at which buffer offset, so that a later
 * pass may skip redrawing while area_still_drawn holds. forget_drawn_source clears only the source
 * and leaves `shown` set, so switch_area_off can still disable the record's area afterwards.
 */
#include "overlay/drawn_areas.h"

#include "overlay/overlay_buffer.h"

namespace {

DrawnArea drawn[kStreamCount][kOverlayAreaCount];

}  // namespace

DrawnArea& drawn_area(int stream, int area) { return drawn[stream][area]; }

bool area_still_drawn(int stream, int area, const void* source, uint32_t data_offset) {
    const DrawnArea& d = drawn[stream][area];
    // A null source never matches, so an area whose source was forgotten is always drawn again.
    return source != nullptr && d.source == source && d.data_offset == data_offset;
}

void remember_drawn_area(int stream, int area, const void* source, uint32_t data_offset, uint32_t size) {
    drawn[stream][area] = DrawnArea{source, data_offset, size, true};
}

void switch_area_off(int stream, int area) {
    DrawnArea& d = drawn[stream][area];
    if (!d.shown) return;
    overlay_inserts[stream].areas[area].enable = 0;
    // The memory goes back to all zeros, with `shown` false.
    d = DrawnArea{};
}

void forget_drawn_source(const void* source) {
    for (auto& stream : drawn) {
        for (DrawnArea& d : stream) {
            if (d.source == source) d.source = nullptr;
        }
    }
}

void drawn_areas_reset() {
    for (auto& stream : drawn) {
        for (DrawnArea& d : stream) d = DrawnArea{};
    }
}
