// The driver's overlay buffer as this daemon lays it out, and the
// process-wide driver state: a 16 KiB colour-table region followed by eight
// equal per-stream data slots.
#pragma once

#include <cstdint>

#include "control/settings.h"
#include "overlay/driver_records.h"

constexpr uint32_t kClutRegionSize = 16384;
constexpr uint32_t kClutSize = 1024;
constexpr uint32_t kTextClutOffset = 6144;
constexpr int kStreamSlotCount = 8;

extern int iav_fd;
extern uint8_t* overlay_buffer;
extern uint32_t overlay_buffer_size;
extern uint32_t stream_budget;
extern OverlayInsert overlay_inserts[kStreamCount];

// Rounds a width up to a multiple of 32 (the row pitch), in 16 bits.
inline uint16_t align_width(uint32_t w) { return static_cast<uint16_t>((w + 31) & 0xFFE0); }
// Rounds a height up to a multiple of 4, in 16 bits.
inline uint16_t align_height(uint32_t h) { return static_cast<uint16_t>((h + 3) & 0xFFFC); }
// Rounds a start position down to a multiple of 4.
inline uint16_t align_start(int32_t v) { return static_cast<uint16_t>(v & ~3); }

// (size - 16384) / 8, unsigned; the caller refuses buffers of 16384 bytes or less.
inline uint32_t compute_stream_budget(uint32_t size) { return (size - kClutRegionSize) >> 3; }

// Start of data slot `slot` (0 to 7), or null for a slot outside the buffer.
uint8_t* stream_slot_start(int slot);

// Asks the driver for stream `stream`'s state. Returns 0 and the state, or -1
// after "Get stream:%d state failed\n".
int get_stream_state(int stream, uint32_t* state);

// Asks the driver for stream `stream`'s encoded size. Returns 0, or -1 after
// "Get format error for stream_id:%d\n".
int get_stream_format(int stream, uint32_t* width, uint32_t* height);

// Sends stream `stream`'s record to the driver; returns the ioctl result.
int submit_overlay_insert(int stream);
