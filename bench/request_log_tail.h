// SPDX-License-Identifier: MIT
//
// Follows the simulator's request log of a running daemon: each poll reads
// only the bytes added since the last one, up to the size the file had when
// the poll began, and only whole lines. It keeps what the recovery soak needs
// of the history: the last accepted overlay record of every stream, where the
// passes begin and how they end, and the refused submissions.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "insert_history.h"

constexpr int kTailStreams = 8;

class RequestLogTail {
public:
    // `first_stream` is the first selected stream: its state query opens a pass.
    RequestLogTail(std::string path, int first_stream, int last_stream);

    // Forgets everything, for a daemon started again (the log starts afresh).
    void reset();
    // Reads what was added. Returns false when the log holds a line that is
    // no log entry (the reason in error()).
    bool poll();
    // Empties the log. Only safe while the daemon is between passes.
    void truncate_now();

    // Passes begun so far (state queries of the first stream).
    int64_t passes_begun() const { return passes_begun_; }
    // Whether pass number `pass` (1-based, as counted by passes_begun) has
    // ended: a later pass has begun, or the last stream has been dealt with
    // (submitted, down, or refused), or the log has been quiet for `quiet_ms`
    // since the pass's last line.
    bool pass_ended(int64_t pass, int quiet_ms) const;
    // Milliseconds since the log last grew (steady clock).
    int64_t quiet_ms() const;
    // Bytes consumed: equal before and after a read of the buffer means no
    // request was made in between.
    off_t consumed() const { return offset_; }

    bool has_record(int stream) const { return records_[stream] > 0; }
    const SnapshotRecord& last_record(int stream) const { return last_[stream]; }
    int64_t records(int stream) const { return records_[stream]; }
    int64_t refused_submissions() const { return refused_submissions_; }
    int64_t lines() const { return lines_; }
    const std::string& error() const { return error_; }

private:
    bool take_line(const char* begin, const char* end);

    std::string path_;
    int first_stream_;
    int last_stream_;
    ino_t inode_ = 0;
    off_t offset_ = 0;
    std::string partial_;
    int64_t lines_ = 0;
    int64_t passes_begun_ = 0;
    // The pass of the last line, and whether that pass has dealt with the
    // last stream in a way that ends it.
    bool pass_finished_ = false;
    int64_t last_growth_ms_ = 0;
    int64_t records_[kTailStreams] = {};
    SnapshotRecord last_[kTailStreams];
    int64_t refused_submissions_ = 0;
    std::string error_;
};

// Milliseconds of the steady clock.
int64_t steady_ms();
