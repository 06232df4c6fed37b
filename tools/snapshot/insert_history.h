// SPDX-License-Identifier: MIT
//
// The overlay records a stream was sent, as the driver's request log has them.
#pragma once

#include <cstdint>
#include <string>

#include "request_log_line.h"

struct InsertHistory {
    StreamInserts stream;      // the accepted records of the stream
    int unreadable_lines = 0;  // lines that are no well-formed log entry
};

// Reads the whole log at `log_path` and gathers the accepted overlay records
// of stream `stream`. Returns 0, or -1 with errno set when the log cannot be
// read.
int read_insert_history(const std::string& log_path, uint32_t stream, InsertHistory* history);
