// SPDX-License-Identifier: MIT

#include "overlay/buffer/area_memory.h"

#include "overlay/buffer/clut_slots.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

// Zero is the empty memory: nothing drawn, no slot, no text, nothing left out.
AreaMemory memories[kStreamCount][kOverlayAreaCount];

}  // namespace

AreaMemory& area_memory(int stream, int area) { return memories[stream][area]; }

AreaMemory* stream_memory(int stream) { return memories[stream]; }

void forget_area(int stream, int area) {
    AreaMemory& m = memories[stream][area];
    if (m.shown) overlay_inserts[stream].areas[area].enable = 0;
    release_image(m.image);
    if (m.has_clut_slot) give_up_clut_slot(m.clut_slot, stream, area);
    m.image = nullptr;
    m.box = false;
    m.data_offset = 0;
    m.size = 0;
    m.shown = false;
    m.has_clut_slot = false;
    m.text_valid = false;
    m.cells.valid = false;
}

void forget_stream(int stream) {
    for (int area = 0; area < kOverlayAreaCount; ++area) forget_area(stream, area);
}

void forget_every_text() {
    for (auto& stream : memories)
        for (AreaMemory& m : stream) m.text_valid = false;
}

void keep_area_memory_resident() {
    // One byte a page written with its own value: the contents stay, the
    // page becomes the process's own.
    constexpr size_t kPage = 4096;
    volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(&memories[0][0]);
    for (size_t at = 0; at < sizeof memories; at += kPage) bytes[at] = bytes[at];
}

void area_memory_reset() {
    for (auto& stream : memories)
        for (AreaMemory& m : stream) m = AreaMemory{};
}
