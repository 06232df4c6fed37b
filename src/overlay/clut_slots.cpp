// SPDX-License-Identifier: MIT

#include "overlay/clut_slots.h"

#include <bitset>
#include <cstdio>
#include <cstring>

#include "overlay/overlay_buffer.h"

namespace {

constexpr int kSlotCount = static_cast<int>(kClutRegionSize / kClutSize);
constexpr int kTextSlot = static_cast<int>(kTextClutOffset / kClutSize);
// Area 10's slot by the rule: area 8 uses it instead of the text table's.
constexpr int kMovedSlot = 8;
// Slots that no area owns by the rule (areas 10 and 11 own 8 and 9): the
// overflow for tables that differ.
constexpr int kFirstSpareSlot = 10;

using AreaSet = std::bitset<kStreamCount * kOverlayAreaCount>;

// Which stream areas show the table in each slot; -1: the area has none.
AreaSet slot_users[kSlotCount];
int slot_of_area[kStreamCount][kOverlayAreaCount];
bool initialised = false;
bool warned_full = false;

size_t area_bit(int stream, int area) { return static_cast<size_t>(stream * kOverlayAreaCount + area); }

void ensure_initialised() {
    if (initialised) return;
    for (auto& stream : slot_of_area)
        for (int& slot : stream) slot = -1;
    for (AreaSet& users : slot_users) users.reset();
    initialised = true;
}

ClutEntry* slot_entries(int slot) {
    return reinterpret_cast<ClutEntry*>(overlay_buffer + static_cast<size_t>(slot) * kClutSize);
}

bool holds(int slot, const ClutEntry (&clut)[256]) {
    return memcmp(slot_entries(slot), clut, sizeof clut) == 0;
}

// The slot the table goes into for this area, writing it when needed.
int choose_slot(int own, const ClutEntry (&clut)[256]) {
    if (slot_users[own].none() || holds(own, clut)) return own;
    for (int slot = kFirstSpareSlot; slot < kSlotCount; ++slot) {
        if (slot_users[slot].any() && holds(slot, clut)) return slot;
    }
    for (int slot = kFirstSpareSlot; slot < kSlotCount; ++slot) {
        if (slot_users[slot].none()) return slot;
    }
    if (!warned_full) {
        warned_full = true;
        printf("overlay: no free colour table slot; streams that show different pictures in area slot %d share "
               "the last one's colours\n",
               own);
    }
    return own;
}

}  // namespace

uint32_t bitmap_clut_offset(int area) {
    if (area == 0) return 0;
    if (area < 3 || area >= kOverlayAreaCount) return kNoClutSlot;
    const int slot = area - 2;
    return static_cast<uint32_t>(slot == kTextSlot ? kMovedSlot : slot) * kClutSize;
}

uint32_t place_bitmap_clut(int stream, int area, const ClutEntry (&clut)[256]) {
    ensure_initialised();
    release_bitmap_clut(stream, area);
    const int own = static_cast<int>(bitmap_clut_offset(area) / kClutSize);
    const int slot = choose_slot(own, clut);
    if (!holds(slot, clut)) memcpy(slot_entries(slot), clut, sizeof clut);
    slot_users[slot].set(area_bit(stream, area));
    slot_of_area[stream][area] = slot;
    return static_cast<uint32_t>(slot) * kClutSize;
}

void release_bitmap_clut(int stream, int area) {
    ensure_initialised();
    int& slot = slot_of_area[stream][area];
    if (slot >= 0) slot_users[slot].reset(area_bit(stream, area));
    slot = -1;
}

void clut_slots_reset() {
    initialised = false;
    warned_full = false;
}
