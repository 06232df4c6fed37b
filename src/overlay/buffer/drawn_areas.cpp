// SPDX-License-Identifier: MIT

#include "overlay/buffer/drawn_areas.h"

#include "overlay/buffer/clut_slots.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

DrawnArea drawn[kStreamCount][kOverlayAreaCount];

}  // namespace

const DrawnArea& drawn_area(int stream, int area) { return drawn[stream][area]; }

void remember_drawn_image(int stream, int area, StoredImage* image, uint32_t data_offset, uint32_t size) {
    DrawnArea& d = drawn[stream][area];
    // The picture the area held before loses this area as a user before the new one is remembered.
    release_image(d.image);
    d = DrawnArea{image, nullptr, data_offset, size, true};
}

void remember_drawn_box(int stream, int area, const BmpItem* box, uint32_t data_offset, uint32_t size) {
    DrawnArea& d = drawn[stream][area];
    release_image(d.image);
    d = DrawnArea{nullptr, box, data_offset, size, true};
}

void switch_area_off(int stream, int area) {
    DrawnArea& d = drawn[stream][area];
    // Only an area whose record entry showed a drawing is switched off; the others' entries are
    // left alone.
    if (d.shown) overlay_inserts[stream].areas[area].enable = 0;
    release_image(d.image);
    release_bitmap_clut(stream, area);
    // Cleared to zero: no picture, no box, not shown, so the next use draws the area afresh.
    d = DrawnArea{};
}

void drawn_areas_reset() {
    for (auto& stream : drawn) {
        for (DrawnArea& d : stream) d = DrawnArea{};
    }
}
