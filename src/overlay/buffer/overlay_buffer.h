// SPDX-License-Identifier: MIT
//
// The driver's overlay buffer as this daemon lays it out, and the
// process-wide driver state: a 16 KiB colour-table region followed by eight
// equal per-stream data slots.
//
// This module owns the driver state below. It is set once by
// overlay_buffer_map() (or overlay_buffer_attach() in tests) and lives until
// the process exits; overlay_buffer_reset() puts it back to its start values.
// Everyone else only reads it, except the composers, which fill the areas of
// `overlay_inserts` through fill_area_entry().
#pragma once

#include <cstdint>

#include "core/stamp.h"
#include "platform/driver_records.h"

constexpr uint32_t kClutRegionSize = 16384;
constexpr uint32_t kClutSize = 1024;
constexpr uint32_t kTextClutOffset = 6144;
constexpr int kStreamSlotCount = 8;

extern int iav_fd;                       // the driver descriptor, never closed
extern uint8_t* overlay_buffer;          // start of the mapping
extern uint32_t overlay_buffer_size;     // its length as the driver reported it
extern uint32_t stream_budget;           // bytes one stream may use in one pass
extern OverlayInsert overlay_inserts[kStreamCount];

// Rounds a width up to a multiple of 32 (the row pitch), in 16 bits.
inline uint16_t align_width(uint32_t w) { return static_cast<uint16_t>((w + 31) & 0xFFE0); }
// Rounds a height up to a multiple of 4, in 16 bits.
inline uint16_t align_height(uint32_t h) { return static_cast<uint16_t>((h + 3) & 0xFFFC); }
// Rounds a start position down to a multiple of 4.
inline uint16_t align_start(int32_t v) { return static_cast<uint16_t>(v & ~3); }

// (size - 16384) / 8, unsigned; buffers of 16384 bytes or less are refused
// before this is computed.
inline uint32_t compute_stream_budget(uint32_t size) { return (size - kClutRegionSize) >> 3; }

// Asks the driver on `fd` where its overlay buffer is, maps it shared and
// writable, prints the mapping line and computes the stream budget. Returns
// 0, or -1 after the system's error text (query or mapping refused) or a
// message (a buffer with no room after the colour tables).
int overlay_buffer_map(int fd);

// The three steps of overlay_buffer_map(), for a start-up that waits for a
// driver still getting ready. The query and the mapping say nothing: they
// return -1 (MAP_FAILED) with errno set, and may be tried again.
int query_overlay_buffer(int fd, BufferQuery* query);
void* map_overlay_buffer(int fd, const BufferQuery& query);
// Takes a mapping of `length` bytes as the overlay buffer: prints the mapping
// line and computes the stream budget. Returns 0, or -1 after a message when
// the buffer leaves no room after the colour tables.
int take_overlay_mapping(void* start, uint32_t length);

// Uses `size` bytes at `start` as the overlay buffer, as if the driver had
// mapped them (tests that need no driver).
void overlay_buffer_attach(uint8_t* start, uint32_t size);

// Forgets the buffer and the descriptor (not unmapped, not closed: the caller
// that made them releases them) and clears every overlay record.
void overlay_buffer_reset();

// Start of data slot `slot` (0 to 7), or null for a slot outside the buffer.
uint8_t* stream_slot_start(int slot);

// Where an area's pixel rows lie and how it is shown.
struct AreaPlacement {
    uint16_t width;             // shown columns
    uint16_t pitch;             // bytes per row, a multiple of 32
    uint16_t height;            // rows, a multiple of 4
    int32_t x, y;               // the item's place; stored rounded down to a multiple of 4
    uint32_t clut_offset;       // from the start of the buffer
    const uint8_t* rows;        // first pixel row, inside the buffer
};

// Fills area `area` of stream `stream`'s record: enabled, `total_size` =
// pitch x height, the offsets relative to the buffer; and marks the record as
// the stream's and shown.
void fill_area_entry(int stream, int area, const AreaPlacement& placement);

// Asks the driver for stream `stream`'s state. Returns 0 and the state, or -1
// after "Get stream:%d state failed\n" (silently when `quiet`).
int get_stream_state(int stream, uint32_t* state, bool quiet = false);

// Asks the driver for stream `stream`'s encoded size. Returns 0, or -1 after
// "Get format error for stream_id:%d\n" (silently when `quiet`).
int get_stream_format(int stream, uint32_t* width, uint32_t* height, bool quiet = false);

// Sends stream `stream`'s record to the driver; returns the ioctl result.
int submit_overlay_insert(int stream);
// The same with a record of the caller's (a copy cut to the frame).
int submit_overlay_record(OverlayInsert& record);

// Sends stream `stream`'s record with its overlay switched off (bit 0 of
// `enable` cleared, the areas left as they are); returns the ioctl result.
int submit_hidden_record(int stream);
