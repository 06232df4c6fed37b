// SPDX-License-Identifier: MIT
//
// The simulated driver's request log: one JSON object per line for every call
// the daemon makes of the driver, in order, each line written whole with one
// write so that a test or the snapshot tool can read it while the daemon
// runs. A line is built in a fixed buffer: logging a request allocates
// nothing, so the simulator does not hide the daemon's own allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A line, or the fields of one, being built. The longest line, an overlay
// insert with its twelve areas, takes under 2 KiB; what does not fit is cut.
class LogLine {
public:
    LogLine() { text_[0] = '\0'; }
    // Appends text as it is.
    void raw(const char* text) { append(text, __builtin_strlen(text)); }
    void append(const char* bytes, size_t count);
    // Appends `,"name":value`; names are literals, whose length is known.
    template <size_t N>
    void number(const char (&name)[N], uint64_t value) {
        key(name, N - 1);
        decimal(value);
    }
    template <size_t N>
    void signed_number(const char (&name)[N], int64_t value) {
        key(name, N - 1);
        signed_decimal(value);
    }
    // Appends `,"name":"value"` with the value escaped for JSON.
    void string(const char* name, const char* value);
    // Appends one character, a whole decimal number, two hex digits.
    void character(char c);
    void decimal(uint64_t value);
    void signed_decimal(int64_t value);
    void hex_byte(uint8_t value);

    // The line so far, terminated.
    const char* text() const { return text_; }
    size_t length() const { return length_; }

private:
    // Appends `,"name":`.
    void key(const char* name, size_t length);

    // Only the terminator is set up front: a line is built for every request,
    // and clearing 4 KiB each time would cost more than the line itself.
    char text_[4096];
    size_t length_ = 0;
};

// Starts a fresh log at `host_path` (truncated; its folder is created) and
// restarts the sequence numbers and the millisecond clock. Returns 0 or -1.
int sim_log_start(const std::string& host_path);

// Closes the log; later entries are dropped until the next start.
void sim_log_stop();

// Whether entries are written (on at the start of a log). While off, every
// entry is dropped and the sequence numbers stand still: a profile of the
// daemon then does not count the simulator's own logging.
void sim_log_enable(bool on);
bool sim_log_enabled();

// Appends {"seq":..,"t_ms":..,"request":"<name>","result":..,"errno":..<fields>}.
// `fields` is empty or starts with a comma.
void sim_log_entry(const char* request, int result, int err, const LogLine& fields);

// Appends the fields of a driver record, decoded from its raw little-endian
// bytes, as `,"name":value` pairs. `request` is a SimRequest; the record must
// hold the request's full length (12, 8, 36, 40 or 296 bytes).
void sim_record_fields(int request, const uint8_t* record, LogLine* fields);
