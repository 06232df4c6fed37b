// SPDX-License-Identifier: MIT

#include "request_log_tail.h"

#include <chrono>
#include <utility>

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RequestLogTail::RequestLogTail(std::string path, int first_stream, int last_stream)
    : log_(std::move(path)), first_stream_(first_stream), last_stream_(last_stream) {
    // Initializing through reset() sets last_growth_ms_ to the construction time, so quiet_ms()
    // counts from here until the log first grows.
    reset();
}

void RequestLogTail::reset() {
    log_.forget();
    lines_ = 0;
    passes_begun_ = 0;
    pass_finished_ = false;
    last_growth_ms_ = steady_ms();
    for (StreamInserts& stream : streams_) stream = StreamInserts();
    refused_submissions_ = 0;
    error_.clear();
}

bool RequestLogTail::poll() {
    const uint64_t before = log_.bytes_read();
    // A negative begin_read() counts as success with nothing read, and leaves the state and growth
    // time untouched.
    if (log_.begin_read() < 0) return true;  // no driver opened yet
    bool ok = true;
    std::string_view line;
    while (log_.next_line(&line)) ok = take_line(line) && ok;
    // A log that started afresh counts as growth even if its byte count happens to match the old
    // one.
    if (log_.started_afresh() || log_.bytes_read() != before) last_growth_ms_ = steady_ms();
    return ok;
}

int64_t RequestLogTail::quiet_ms() const { return steady_ms() - last_growth_ms_; }

bool RequestLogTail::pass_ended(int64_t pass, int quiet) const {
    // With passes_begun_ = 3, pass 2 has ended, and pass 3 ends only once finished or quiet; pass
    // 0 or 4 gives false.
    if (pass <= 0 || pass > passes_begun_) return false;
    if (pass < passes_begun_) return true;
    return pass_finished_ || quiet_ms() >= quiet;
}

bool RequestLogTail::take_line(std::string_view line) {
    ++lines_;
    std::string_view name;
    int64_t result = 0, id = -1;
    if (!log_line_request(line, &name) || !log_line_number(line, "result", &result)) {
        if (error_.empty()) error_ = "unreadable request log line: " + std::string(line);
        return false;
    }
    // id stays -1 when the line has no id, so it matches no stream below.
    log_line_number(line, "id", &id);
    if (name == "stream_state") {
        if (id == first_stream_) {
            ++passes_begun_;
            pass_finished_ = false;
        }
        int64_t state = 0;
        log_line_number(line, "state", &state);
        // The last stream not ready, or not even asked about: nothing more this pass.
        if (id == last_stream_ && (result != 0 || state != 2)) pass_finished_ = true;
        return true;
    }
    if (name == "stream_format") {
        if (id == last_stream_ && result != 0) pass_finished_ = true;
        return true;
    }
    if (name != "set_overlay_insert") return true;
    // Any submission for the last stream ends the pass, whether accepted or refused.
    if (id == last_stream_) pass_finished_ = true;
    if (result != 0) {
        ++refused_submissions_;
        return true;
    }
    // Ids outside 0..kTailStreams-1 still affect the pass but are not stored, keeping streams_
    // indexing in bounds.
    if (id < 0 || id >= kTailStreams) return true;
    InsertRecord record;
    if (!log_line_insert_record(line, &record)) {
        if (error_.empty()) error_ = "unreadable overlay record: " + std::string(line);
        return false;
    }
    add_accepted_insert(record, &streams_[id]);
    return true;
}
