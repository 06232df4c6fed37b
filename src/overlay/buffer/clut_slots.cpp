// SPDX-License-Identifier: MIT

#include "overlay/buffer/clut_slots.h"

#include <bitset>
#include <cstdio>
#include <cstring>

#include "core/stamp.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

constexpr int kSlotCount = static_cast<int>(kClutRegionSize / kClutSize);
constexpr int kTextSlot = static_cast<int>(kTextClutOffset / kClutSize);
// Area 10's slot by the rule: area 8 uses it instead of the text table's.
constexpr int kMovedSlot = 8;
// Slots that no area owns by the rule (areas 10 and 11 own 8 and 9): the
// overflow for tables that differ.
constexpr int kFirstSpareSlot = 10;

using AreaSet = std::bitset<kStreamCount * kOverlayAreaCount>;

// Which stream areas show the table in each slot.
AreaSet slot_users[kSlotCount];

size_t area_bit(int stream, int area) { return static_cast<size_t>(stream * kOverlayAreaCount + area); }

ClutEntry* slot_entries(int slot) {
    return reinterpret_cast<ClutEntry*>(overlay_buffer + static_cast<size_t>(slot) * kClutSize);
}

bool holds(int slot, const ClutEntry (&clut)[256]) {
    return memcmp(slot_entries(slot), clut, sizeof clut) == 0;
}

// A free slot beyond the area's own and the spare ones. Area 0's slot is
// left out: the background boxes are drawn through its key entry.
int other_free_slot() {
    for (int slot = kSlotCount - 1; slot > 0; --slot) {
        if (slot != kTextSlot && slot_users[slot].none()) return slot;
    }
    return -1;
}

// The slot the table goes into for this area, writing it when needed; -1
// when every slot shows another table.
int choose_slot(int own, const ClutEntry (&clut)[256]) {
    if (slot_users[own].none() || holds(own, clut)) return own;
    for (int slot = kFirstSpareSlot; slot < kSlotCount; ++slot) {
        if (slot_users[slot].any() && holds(slot, clut)) return slot;
    }
    for (int slot = kFirstSpareSlot; slot < kSlotCount; ++slot) {
        if (slot_users[slot].none()) return slot;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slot != kTextSlot && slot_users[slot].any() && holds(slot, clut)) return slot;
    }
    return other_free_slot();
}

int squared_distance(const ClutEntry& a, const ClutEntry& b) {
    const int dy = a.y - b.y, dcb = a.cb - b.cb, dcr = a.cr - b.cr;
    return dy * dy + dcb * dcb + dcr * dcr;
}

// Larger than any colour distance: a see-through value drawn opaque (or the
// reverse) is worse than any colour.
constexpr long long kAlphaMismatch = 3LL * 256 * 256;

// Maps every value the block uses to the nearest entry of `table`; returns
// the sum of the distances over the block's pixels, or -1 when `table` cannot
// take the picture (an entry another area indexes directly differs).
long long remap_into(const ClutEntry* table, const ClutEntry (&clut)[256], const uint32_t (&uses)[256],
                     int kept_entry, uint8_t (&map)[256], int* worst) {
    if (kept_entry >= 0 && memcmp(&table[kept_entry], &clut[kept_entry], sizeof(ClutEntry)) != 0) return -1;
    long long sum = 0;
    *worst = 0;
    for (int v = 0; v < 256; ++v) {
        map[v] = static_cast<uint8_t>(v);
        if (uses[v] == 0) continue;
        if (v == kept_entry) continue;
        const bool see_through = clut[v].alpha == 0;
        long long best = -1;
        for (int e = 0; e < 256; ++e) {
            long long d = squared_distance(table[e], clut[v]);
            if ((table[e].alpha == 0) != see_through) d += kAlphaMismatch;
            if (best < 0 || d < best) {
                best = d;
                map[v] = static_cast<uint8_t>(e);
            }
        }
        sum += best * uses[v];
        // A see-through value shows no colour: its distance is none.
        const int shown = see_through && table[map[v]].alpha == 0 ? 0 : static_cast<int>(best);
        if (shown > *worst) *worst = shown;
    }
    return sum;
}

// The table in place that takes the picture with the smallest error, with
// the map into it; -1 when none can.
int nearest_table(const ClutEntry (&clut)[256], const uint32_t (&uses)[256], int kept_entry, ClutPlacement* placed) {
    int chosen = -1;
    long long chosen_sum = -1;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slot == kTextSlot || slot_users[slot].none()) continue;
        uint8_t map[256];
        int worst = 0;
        const long long sum = remap_into(slot_entries(slot), clut, uses, kept_entry, map, &worst);
        if (sum < 0 || (chosen >= 0 && sum >= chosen_sum)) continue;
        chosen = slot;
        chosen_sum = sum;
        memcpy(placed->map, map, sizeof map);
        placed->worst_error = worst;
    }
    return chosen;
}

}  // namespace

uint32_t bitmap_clut_offset(int area) {
    if (area == 0) return 0;
    if (area < 3 || area >= kOverlayAreaCount) return kNoClutSlot;
    const int slot = area - 2;
    return static_cast<uint32_t>(slot == kTextSlot ? kMovedSlot : slot) * kClutSize;
}

ClutPlacement place_bitmap_clut(int stream, int area, const ClutEntry (&clut)[256], const uint32_t (&uses)[256],
                                const char* path) {
    ClutPlacement placed{};
    for (int v = 0; v < 256; ++v) placed.map[v] = static_cast<uint8_t>(v);
    const int own = static_cast<int>(bitmap_clut_offset(area) / kClutSize);
    int slot = choose_slot(own, clut);
    if (slot >= 0) {
        if (!holds(slot, clut)) memcpy(slot_entries(slot), clut, sizeof clut);
    } else {
        // Area 0's key entry is the background boxes' colour: a logo keeps it.
        const int kept_entry = area == 0 ? kKeyColorIndex : -1;
        slot = nearest_table(clut, uses, kept_entry, &placed);
        if (slot < 0) slot = nearest_table(clut, uses, -1, &placed);
        placed.remapped = true;
        printf("overlay: no free colour table slot for %s in area %d of stream %d: drawn through the table in "
               "slot %d by the nearest colours (largest squared YCbCr distance %d)\n",
               path, area, stream, slot, placed.worst_error);
    }
    slot_users[slot].set(area_bit(stream, area));
    placed.slot = slot;
    placed.offset = static_cast<uint32_t>(slot) * kClutSize;
    return placed;
}

void give_up_clut_slot(int slot, int stream, int area) {
    if (slot >= 0 && slot < kSlotCount) slot_users[slot].reset(area_bit(stream, area));
}

void clut_slots_reset() {
    for (AreaSet& users : slot_users) users.reset();
}
