// SPDX-License-Identifier: MIT

#include "overlay/buffer/overlay_buffer.h"

#include <cstdio>
#include <cstring>
#include <sys/mman.h>

#include "platform/platform.h"

int iav_fd = -1;
uint8_t* overlay_buffer = nullptr;
uint32_t overlay_buffer_size = 0;
uint32_t stream_budget = 0;
OverlayInsert overlay_inserts[kStreamCount];

// The query is cleared and given the overlay buffer's id; a failing ioctl gives -1 with no
// message.
int query_overlay_buffer(int fd, BufferQuery* query) {
    *query = BufferQuery{};
    query->buffer_id = kOverlayBufferId;
    return platform_ioctl(fd, IAV_IOC_QUERY_BUF, query) < 0 ? -1 : 0;
}

void* map_overlay_buffer(int fd, const BufferQuery& query) {
    // Maps the query's length at its offset, shared and write-only.
    return platform_mmap(query.length, PROT_WRITE, MAP_SHARED, fd, query.offset);
}

int take_overlay_mapping(void* start, uint32_t length) {
    // The length and start are stored before the size check, so a refused buffer is still recorded
    // as the mapping.
    overlay_buffer_size = length;
    overlay_buffer = static_cast<uint8_t*>(start);
    printf("overlay: map_overlay, start = 0x%p, total size = 0x%x\n", start, length);
    // The colour tables take the first 16 KiB; without room after them there
    // are no stream slots to write into.
    if (overlay_buffer_size <= kClutRegionSize) {
        printf("overlay: buffer of %u bytes leaves no room for stream data after the %u bytes of colour tables\n",
               overlay_buffer_size, kClutRegionSize);
        return -1;
    }
    // Example: a mapping of 540672 bytes leaves 524288 after the tables, so each of the eight
    // slots gets 65536 bytes.
    stream_budget = compute_stream_budget(overlay_buffer_size);
    return 0;
}

int overlay_buffer_map(int fd) {
    BufferQuery query;
    if (query_overlay_buffer(fd, &query) < 0) {
        perror("IAV_IOC_QUERY_BUF");
        return -1;
    }
    void* start = map_overlay_buffer(fd, query);
    if (start == MAP_FAILED) {
        // The reported length is kept even when the mapping fails.
        overlay_buffer_size = query.length;
        perror("overlay: map_overlay failed");
        return -1;
    }
    return take_overlay_mapping(start, query.length);
}

void overlay_buffer_attach(uint8_t* start, uint32_t size) {
    overlay_buffer = start;
    overlay_buffer_size = size;
    // Unlike take_overlay_mapping, a buffer with no room after the tables is not refused here: its
    // budget is simply 0.
    stream_budget = size > kClutRegionSize ? compute_stream_budget(size) : 0;
}

void overlay_buffer_reset() {
    iav_fd = -1;
    overlay_buffer = nullptr;
    overlay_buffer_size = 0;
    stream_budget = 0;
    memset(overlay_inserts, 0, sizeof overlay_inserts);
}

uint8_t* stream_slot_start(int slot) {
    if (overlay_buffer == nullptr || slot < 0 || slot >= kStreamSlotCount) return nullptr;
    // The multiplication is done in 64 bits. Example: slot 2 with a budget of 65536 starts at
    // 16384 + 131072 = 147456 bytes into the buffer.
    return overlay_buffer + kClutRegionSize + static_cast<uint64_t>(stream_budget) * slot;
}

void fill_area_entry(int stream, int area, const AreaPlacement& placement) {
    OverlayInsert& record = overlay_inserts[stream];
    OverlayArea& entry = record.areas[area];
    entry.enable = 1;
    entry.width = placement.width;
    entry.pitch = placement.pitch;
    entry.height = placement.height;
    // The total size comes from pitch x height, not from the shown width.
    entry.total_size = static_cast<uint32_t>(placement.pitch) * placement.height;
    // Example: an item at x = 37 is placed at 36.
    entry.start_x = align_start(placement.x);
    entry.start_y = align_start(placement.y);
    entry.clut_offset = placement.clut_offset;
    // Rows must lie inside the mapping: the offset is taken from the buffer's start.
    entry.data_offset = static_cast<uint32_t>(placement.rows - overlay_buffer);
    record.id = static_cast<uint32_t>(stream);
    // Only bit 0 is set; any other bits of the record's enable field are kept.
    record.enable |= 1;
}

int get_stream_state(int stream, uint32_t* state, bool quiet) {
    StreamStateQuery query{};
    query.id = static_cast<uint32_t>(stream);
    if (platform_ioctl(iav_fd, kIavStreamState, &query) < 0) {
        if (!quiet) printf("Get stream:%d state failed\n", stream);
        return -1;
    }
    *state = query.state;
    return 0;
}

int get_stream_format(int stream, uint32_t* width, uint32_t* height, bool quiet) {
    StreamFormatQuery query;
    memset(&query, 0, sizeof query);
    query.id = static_cast<uint32_t>(stream);
    if (platform_ioctl(iav_fd, kIavStreamFormat, &query) < 0) {
        if (!quiet) printf("Get format error for stream_id:%d\n", stream);
        return -1;
    }
    *width = query.width;
    *height = query.height;
    return 0;
}

int submit_overlay_insert(int stream) {
    return platform_ioctl(iav_fd, IAV_IOC_SET_OVERLAY_INSERT, &overlay_inserts[stream]);
}

int submit_overlay_record(OverlayInsert& record) {
    return platform_ioctl(iav_fd, IAV_IOC_SET_OVERLAY_INSERT, &record);
}

int submit_hidden_record(int stream) {
    OverlayInsert& record = overlay_inserts[stream];
    // Only bit 0 is cleared, so the areas' entries stay as they were, and the next fill_area_entry
    // sets the bit again.
    record.enable &= static_cast<uint8_t>(~1u);
    record.id = static_cast<uint32_t>(stream);
    return submit_overlay_insert(stream);
}
