// SPDX-License-Identifier: MIT

#include "platform/sim/sim_strict.h"

#include <cstdio>

#include "platform/byte_order.h"
#include "platform/driver_records.h"

namespace {

// The buffer starts with a 16 KiB colour-table region holding 1024-byte tables, followed by eight
// equal data slots.
constexpr uint32_t kClutRegion = 16384;
constexpr uint32_t kClutBytes = 1024;
constexpr int kSlots = 8;

struct Area {
    uint32_t enable, width, pitch, height, total, x, y, clut, data;
    uint64_t end() const { return static_cast<uint64_t>(data) + total; }
};

Area area_at(const uint8_t* record, int i) {
    const uint8_t* a = record + offsetof(OverlayInsert, areas) + i * sizeof(OverlayArea);
    return Area{get_le16(a + 0), get_le16(a + 2), get_le16(a + 4),  get_le16(a + 6), get_le32(a + 8),
                get_le16(a + 12), get_le16(a + 14), get_le32(a + 16), get_le32(a + 20)};
}

// The data slot that byte `offset` lies in, or -1 in the colour tables.
int64_t slot_of(uint64_t offset, uint32_t slot_size) {
    if (offset < kClutRegion || slot_size == 0) return -1;
    return static_cast<int64_t>((offset - kClutRegion) / slot_size);
}

}  // namespace

const char* sim_strict_fault(const uint8_t* record, const SimDriverConfig& config, char* why, size_t why_size) {
    // A record whose enable bit is clear is accepted without any check. Checks run in order and
    // the first one that fails writes its reason into `why` and returns it; a null return means
    // the record is accepted.
    if ((record[offsetof(OverlayInsert, enable)] & 1) == 0) return nullptr;
    const uint32_t id = get_le32(record);
    const SimStream stream = sim_config_stream(config, id);
    // The stream's state comes from the driver file; a stream with no line there reports state 0.
    if (stream.state != kStreamStateReady) {
        snprintf(why, why_size, "stream %u is not encoding (state %u)", id, stream.state);
        return why;
    }
    // With the default 2113536-byte buffer this gives (2113536 - 16384) / 8 = 262144 bytes a slot.
    // A buffer of 16384 bytes or less gives 0, so slot_of returns -1 and every enabled area fails
    // the slot check.
    const uint32_t slot_size = config.buffer_size > kClutRegion ? (config.buffer_size - kClutRegion) / kSlots : 0;
    int64_t record_slot = -1;
    for (int i = 0; i < kOverlayAreaCount; ++i) {
        const Area a = area_at(record, i);
        if (a.enable == 0) continue;
        if (a.width == 0 || a.height == 0 || a.total == 0) {
            snprintf(why, why_size, "area %d is enabled with size zero (%ux%u, %u bytes)", i, a.width, a.height,
                     a.total);
            return why;
        }
        // The fields are 16-bit values held in 32 bits, so these sums cannot wrap.
        if (a.x + a.width > stream.width || a.y + a.height > stream.height) {
            snprintf(why, why_size, "area %d (%u,%u %ux%u) leaves the %ux%u frame", i, a.x, a.y, a.width, a.height,
                     stream.width, stream.height);
            return why;
        }
        if (a.width > a.pitch) {
            snprintf(why, why_size, "area %d width %u is larger than its pitch %u", i, a.width, a.pitch);
            return why;
        }
        // Pitch and height are at most 65535, so their product fits in 32 bits without wrapping.
        if (a.total != a.pitch * a.height) {
            snprintf(why, why_size, "area %d total size %u is not pitch %u x height %u", i, a.total, a.pitch,
                     a.height);
            return why;
        }
        if (a.data % 32 != 0) {
            snprintf(why, why_size, "area %d data offset %u is not a multiple of 32", i, a.data);
            return why;
        }
        const int64_t slot = slot_of(a.data, slot_size);
        // The last byte must lie in the first byte's slot. An area starting 32 bytes before a slot
        // boundary with 64 bytes runs into the next slot and fails. end() is at least 1 here
        // because total is nonzero.
        if (a.end() > config.buffer_size || slot < 0 || slot >= kSlots || slot_of(a.end() - 1, slot_size) != slot) {
            snprintf(why, why_size, "area %d bytes %u to %llu lie outside one data slot of the %u-byte buffer", i,
                     a.data, static_cast<unsigned long long>(a.end()), config.buffer_size);
            return why;
        }
        // The first enabled area fixes the record's slot, and every later enabled area must use
        // that same slot.
        if (record_slot >= 0 && slot != record_slot) {
            snprintf(why, why_size, "area %d lies in data slot %lld, not in the record's slot %lld", i,
                     static_cast<long long>(slot), static_cast<long long>(record_slot));
            return why;
        }
        record_slot = slot;
        if (static_cast<uint64_t>(a.clut) + kClutBytes > kClutRegion) {
            snprintf(why, why_size, "area %d colour table at %u lies outside the colour-table region", i, a.clut);
            return why;
        }
        for (int j = 0; j < i; ++j) {
            const Area b = area_at(record, j);
            // Compares against each earlier enabled area as half-open byte ranges: areas that only
            // touch end to start do not overlap.
            if (b.enable != 0 && a.data < b.end() && b.data < a.end()) {
                snprintf(why, why_size, "areas %d and %d overlap in the buffer", j, i);
                return why;
            }
        }
    }
    return nullptr;
}
