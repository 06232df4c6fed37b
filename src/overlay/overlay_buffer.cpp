/*
 * Holds the process-wide driver state: the driver descriptor, the overlay buffer, the per-stream
 * budget and the stream records. It also wraps the stream state query, the format query and record
 * submission as ioctls on iav_fd.
 */
#include "overlay/overlay_buffer.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

int iav_fd = -1;
uint8_t* overlay_buffer = nullptr;
uint32_t overlay_buffer_size = 0;
uint32_t stream_budget = 0;
OverlayInsert overlay_inserts[kStreamCount];

uint8_t* stream_slot_start(int slot) {
    if (overlay_buffer == nullptr || slot < 0 || slot >= kStreamSlotCount) return nullptr;
    // Slot 2 with a budget of 100000 starts at byte 16384 + 200000 = 216384; the product is taken
    // in 64 bits.
    return overlay_buffer + kClutRegionSize + static_cast<uint64_t>(stream_budget) * slot;
}

int get_stream_state(int stream, uint32_t* state) {
    StreamStateQuery query{};
    query.id = static_cast<uint32_t>(stream);
    if (platform_ioctl(iav_fd, kIavStreamState, &query) < 0) {
        printf("Get stream:%d state failed\n", stream);
        return -1;
    }
    *state = query.state;
    return 0;
}

int get_stream_format(int stream, uint32_t* width, uint32_t* height) {
    StreamFormatQuery query;
    memset(&query, 0, sizeof query);
    query.id = static_cast<uint32_t>(stream);
    if (platform_ioctl(iav_fd, kIavStreamFormat, &query) < 0) {
        printf("Get format error for stream_id:%d\n", stream);
        return -1;
    }
    *width = query.width;
    *height = query.height;
    return 0;
}

int submit_overlay_insert(int stream) {
    return platform_ioctl(iav_fd, IAV_IOC_SET_OVERLAY_INSERT, &overlay_inserts[stream]);
}
