// SPDX-License-Identifier: MIT
//
// Follows the simulator's request log of a running daemon for the recovery
// soak, with the shared reader (tools/common): each poll reads only the
// whole lines added since the last one. It keeps what the soak needs of the
// history: the last accepted overlay record of every stream, where the
// passes begin and how they end, and the refused submissions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log_follower.h"
#include "request_log_line.h"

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
    uint64_t consumed() const { return log_.bytes_read(); }

    bool has_record(int stream) const { return streams_[stream].records > 0; }
    const InsertRecord& last_record(int stream) const { return streams_[stream].last; }
    int64_t records(int stream) const { return streams_[stream].records; }
    int64_t refused_submissions() const { return refused_submissions_; }
    int64_t lines() const { return lines_; }
    const std::string& error() const { return error_; }

private:
    bool take_line(std::string_view line);

    LogFollower log_;
    int first_stream_;
    int last_stream_;
    int64_t lines_ = 0;
    int64_t passes_begun_ = 0;
    // Whether the pass of the last line has dealt with the last stream in a
    // way that ends it.
    bool pass_finished_ = false;
    int64_t last_growth_ms_ = 0;
    StreamInserts streams_[kTailStreams];
    int64_t refused_submissions_ = 0;
    std::string error_;
};

// Milliseconds of the steady clock.
int64_t steady_ms();
