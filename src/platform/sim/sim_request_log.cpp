// SPDX-License-Identifier: MIT
//
// Writing the request log and decoding driver records for it. Records are
// decoded from their bytes at the driver's own offsets, not through the C++
// structs, so that a struct laid out wrongly shows up in the log.
#include "platform/sim/sim_request_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include "platform/byte_order.h"
#include "platform/sim/sim_driver_config.h"
#include "platform/sim/sim_fs.h"

namespace {

struct RequestLog {
    int fd = -1;
    bool enabled = true;
    uint64_t seq = 0;
    struct timespec start = {0, 0};
};

RequestLog request_log;

const char kHexDigits[] = "0123456789abcdef";

// One 24-byte overlay area, formatted.
void format_area(const uint8_t* a, LogLine* out) {
    out->raw("{\"enable\":");
    out->decimal(get_le16(a + 0));
    out->number("width", get_le16(a + 2));
    out->number("pitch", get_le16(a + 4));
    out->number("height", get_le16(a + 6));
    out->number("total_size", get_le32(a + 8));
    out->number("start_x", get_le16(a + 12));
    out->number("start_y", get_le16(a + 14));
    out->number("clut_offset", get_le32(a + 16));
    out->number("data_offset", get_le32(a + 20));
    out->character('}');
}

// A stream's records repeat from pass to pass with the same areas (only the
// pixels behind them change), so each area's text is kept with the bytes it
// was made from and copied while they stay the same: the log then costs a
// few hundred instructions a record instead of formatting 108 numbers.
constexpr size_t kAreaBytes = 24;
constexpr size_t kAreaSlots = 12;
constexpr size_t kCachedStreams = 8;

struct AreaText {
    bool valid = false;
    uint8_t bytes[kAreaBytes] = {};
    uint8_t length = 0;
    char text[232] = {};  // nine fields of at most ten digits: under 200 bytes
};

AreaText area_texts[kCachedStreams][kAreaSlots];

// A disabled area that is all zero, as most of a record's twelve are.
constexpr char kEmptyArea[] =
    "{\"enable\":0,\"width\":0,\"pitch\":0,\"height\":0,\"total_size\":0,\"start_x\":0,\"start_y\":0,"
    "\"clut_offset\":0,\"data_offset\":0}";

bool all_zero(const uint8_t* bytes) {
    uint64_t words[3];
    memcpy(words, bytes, sizeof words);
    return (words[0] | words[1] | words[2]) == 0;
}

void area_object(uint32_t stream, size_t slot, const uint8_t* a, LogLine* out) {
    if (all_zero(a)) {
        out->append(kEmptyArea, sizeof kEmptyArea - 1);
        return;
    }
    AreaText& cached = area_texts[stream % kCachedStreams][slot];
    if (!cached.valid || memcmp(cached.bytes, a, kAreaBytes) != 0) {
        LogLine text;
        format_area(a, &text);
        cached.length = static_cast<uint8_t>(std::min(text.length(), sizeof cached.text));
        memcpy(cached.text, text.text(), cached.length);
        memcpy(cached.bytes, a, kAreaBytes);
        cached.valid = true;
    }
    out->append(cached.text, cached.length);
}

}  // namespace

void LogLine::append(const char* bytes, size_t count) {
    const size_t room = sizeof text_ - 1 - length_;
    if (count > room) count = room;
    memcpy(text_ + length_, bytes, count);
    length_ += count;
    text_[length_] = '\0';
}

void LogLine::character(char c) { append(&c, 1); }

void LogLine::decimal(uint64_t value) {
    // Two digits at a time: the log holds a few hundred numbers a pass.
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[24];
    char* start = digits + sizeof digits;
    while (value >= 100) {
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--start = kPairs[pair + 1];
        *--start = kPairs[pair];
    }
    if (value >= 10) {
        const unsigned pair = static_cast<unsigned>(value) * 2;
        *--start = kPairs[pair + 1];
        *--start = kPairs[pair];
    } else {
        *--start = static_cast<char>('0' + value);
    }
    append(start, static_cast<size_t>(digits + sizeof digits - start));
}

void LogLine::signed_decimal(int64_t value) {
    if (value < 0) {
        character('-');
        decimal(static_cast<uint64_t>(-(value + 1)) + 1);
    } else {
        decimal(static_cast<uint64_t>(value));
    }
}

void LogLine::hex_byte(uint8_t value) {
    const char digits[2] = {kHexDigits[value >> 4], kHexDigits[value & 15]};
    append(digits, 2);
}

void LogLine::key(const char* name, size_t length) {
    // ,"name": with the name and its quotes in one copy.
    char text[48];
    if (length + 4 > sizeof text) return;
    text[0] = ',';
    text[1] = '"';
    memcpy(text + 2, name, length);
    text[length + 2] = '"';
    text[length + 3] = ':';
    append(text, length + 4);
}

void LogLine::string(const char* name, const char* value) {
    key(name, strlen(name));
    character('"');
    for (const char* p = value; p != nullptr && *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            character('\\');
            character(static_cast<char>(c));
        } else if (c < 0x20) {
            raw("\\u00");
            hex_byte(c);
        } else {
            character(static_cast<char>(c));
        }
    }
    character('"');
}

int sim_log_start(const std::string& host_path) {
    sim_log_stop();
    if (sim_make_parent_dirs(host_path) < 0) return -1;
    // Appending: a reader that empties the log (a long soak) does not leave
    // the writer past the end of a hole.
    request_log.fd = open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (request_log.fd < 0) return -1;
    request_log.seq = 0;
    request_log.enabled = true;
    clock_gettime(CLOCK_MONOTONIC, &request_log.start);
    return 0;
}

void sim_log_stop() {
    if (request_log.fd >= 0) close(request_log.fd);
    request_log.fd = -1;
}

void sim_log_enable(bool on) { request_log.enabled = on; }

bool sim_log_enabled() { return request_log.fd >= 0 && request_log.enabled; }

void sim_log_entry(const char* request, int result, int err, const LogLine& fields) {
    if (!sim_log_enabled()) return;
    const int saved_errno = errno;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ms = (static_cast<int64_t>(now.tv_sec) - request_log.start.tv_sec) * 1000 +
                       (now.tv_nsec - request_log.start.tv_nsec) / 1000000;
    ++request_log.seq;
    LogLine head;
    head.raw("{\"seq\":");
    head.decimal(request_log.seq);
    head.signed_number("t_ms", ms);
    head.raw(",\"request\":\"");
    head.raw(request);
    head.character('"');
    head.signed_number("result", result);
    head.signed_number("errno", err);
    // One write a line, in three pieces: a reader never sees half of one.
    struct iovec pieces[3] = {{const_cast<char*>(head.text()), head.length()},
                              {const_cast<char*>(fields.text()), fields.length()},
                              {const_cast<char*>("}\n"), 2}};
    const ssize_t written = writev(request_log.fd, pieces, 3);
    (void)written;
    errno = saved_errno;
}

void sim_record_fields(int request, const uint8_t* r, LogLine* out) {
    switch (request) {
    case kSimCheckDisable:
        out->raw(",\"hex\":\"");
        for (int i = 0; i < 40; ++i) out->hex_byte(r[i]);
        out->character('"');
        break;
    case kSimQueryBuf:
        out->number("buffer_id", get_le32(r));
        out->number("length", get_le32(r + 4));
        out->number("offset", get_le32(r + 8));
        break;
    case kSimStreamState:
        out->number("id", get_le32(r));
        out->number("state", get_le32(r + 4));
        break;
    case kSimStreamFormat:
        out->number("id", get_le32(r));
        out->number("width", get_le32(r + 12));
        out->number("height", get_le32(r + 16));
        break;
    case kSimSetOverlayInsert:
        out->number("id", get_le32(r));
        out->number("enable", r[4]);
        out->raw(",\"areas\":[");
        for (size_t i = 0; i < kAreaSlots; ++i) {
            if (i > 0) out->character(',');
            area_object(get_le32(r), i, r + 8 + kAreaBytes * i, out);
        }
        out->character(']');
        break;
    default:
        break;
    }
}
