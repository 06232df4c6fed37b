// SPDX-License-Identifier: MIT
//
// The overlay records a stream was sent, as the driver's request log has them.
#pragma once

#include <cstdint>
#include <string>

constexpr int kSnapshotAreaCount = 12;

struct SnapshotArea {
    uint32_t enable = 0;
    uint32_t width = 0;
    uint32_t pitch = 0;
    uint32_t height = 0;
    uint32_t total_size = 0;
    uint32_t start_x = 0;
    uint32_t start_y = 0;
    uint32_t clut_offset = 0;
    uint32_t data_offset = 0;
};

struct SnapshotRecord {
    int64_t seq = 0;
    uint32_t id = 0;
    uint32_t enable = 0;  // the record's enable byte; bit 0 shows the overlay
    SnapshotArea areas[kSnapshotAreaCount];
};

struct InsertHistory {
    int records = 0;          // accepted overlay records of the stream
    int enabled_records = 0;  // of which with bit 0 of enable set
    int unreadable_lines = 0; // lines that are no well-formed log entry
    SnapshotRecord last;      // the last accepted record, when records > 0
};

// Reads the log at `log_path` and gathers the accepted (result 0)
// set_overlay_insert records of stream `stream`. Returns 0, or -1 with errno
// set when the log cannot be read.
int read_insert_history(const std::string& log_path, uint32_t stream, InsertHistory* history);
