// SPDX-License-Identifier: MIT
//
// Records exchanged with the video driver, byte for byte as the driver reads
// them (little-endian, as the SoC is), and the request codes. The codes are
// literals: they carry a size field of 4 whatever the record size, so they
// must not be recomputed from the records.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr unsigned long kIavCheckDisable = 0x400456D1UL;
constexpr unsigned long IAV_IOC_QUERY_BUF = 0xC0045618UL;
constexpr unsigned long kIavStreamState = 0xC0045635UL;
constexpr unsigned long kIavStreamFormat = 0xC0045634UL;
constexpr unsigned long IAV_IOC_SET_OVERLAY_INSERT = 0x40045660UL;

constexpr uint32_t kOverlayBufferId = 4;
constexpr uint32_t kStreamStateReady = 2;
constexpr int kOverlayAreaCount = 12;

// Switching the driver's check off: all zero but the word at byte 8, which is 1.
struct IavCheckSetting {
    uint8_t bytes[40];
};
static_assert(sizeof(IavCheckSetting) == 40);

struct BufferQuery {
    uint32_t buffer_id;  // in
    uint32_t length;     // out
    uint32_t offset;     // out: mmap offset on the driver descriptor
};
static_assert(sizeof(BufferQuery) == 12);
static_assert(offsetof(BufferQuery, buffer_id) == 0);
static_assert(offsetof(BufferQuery, length) == 4);
static_assert(offsetof(BufferQuery, offset) == 8);

struct StreamStateQuery {
    uint32_t id;     // in
    uint32_t state;  // out; only state 2 lets a stream be composed
};
static_assert(sizeof(StreamStateQuery) == 8);
static_assert(offsetof(StreamStateQuery, state) == 4);

struct StreamFormatQuery {
    uint32_t id;           // in
    uint32_t unused1[2];   // bytes 4 to 11, not interpreted
    uint32_t width;        // byte 12
    uint32_t height;       // byte 16
    uint32_t unused2[4];   // bytes 20 to 35, not interpreted
};
static_assert(sizeof(StreamFormatQuery) == 36);
static_assert(offsetof(StreamFormatQuery, width) == 12);
static_assert(offsetof(StreamFormatQuery, height) == 16);

struct OverlayArea {
    uint16_t enable;
    uint16_t width;
    uint16_t pitch;
    uint16_t height;
    uint32_t total_size;
    uint16_t start_x;
    uint16_t start_y;
    uint32_t clut_offset;
    uint32_t data_offset;
};
static_assert(sizeof(OverlayArea) == 24);
static_assert(offsetof(OverlayArea, enable) == 0);
static_assert(offsetof(OverlayArea, width) == 2);
static_assert(offsetof(OverlayArea, pitch) == 4);
static_assert(offsetof(OverlayArea, height) == 6);
static_assert(offsetof(OverlayArea, total_size) == 8);
static_assert(offsetof(OverlayArea, start_x) == 12);
static_assert(offsetof(OverlayArea, start_y) == 14);
static_assert(offsetof(OverlayArea, clut_offset) == 16);
static_assert(offsetof(OverlayArea, data_offset) == 20);

struct OverlayInsert {
    uint32_t id;
    uint8_t enable;        // bit 0: the stream's overlay is shown
    uint8_t reserved[3];
    OverlayArea areas[kOverlayAreaCount];
};
static_assert(sizeof(OverlayInsert) == 296);
static_assert(offsetof(OverlayInsert, id) == 0);
static_assert(offsetof(OverlayInsert, enable) == 4);
static_assert(offsetof(OverlayInsert, areas) == 8);

struct ClutEntry {
    uint8_t cr;
    uint8_t cb;
    uint8_t y;
    uint8_t alpha;  // 0 see-through, 255 opaque
};
static_assert(sizeof(ClutEntry) == 4);
