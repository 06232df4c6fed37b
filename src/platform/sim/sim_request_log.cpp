// Writing the request log and decoding driver records for it. Records are
// decoded from their bytes at the driver's own offsets, not through the C++
// structs, so that a struct laid out wrongly shows up in the log.
#include "platform/sim/sim_request_log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "platform/byte_order.h"
#include "platform/sim/sim_driver_config.h"
#include "platform/sim/sim_fs.h"

namespace {

struct RequestLog {
    int fd = -1;
    uint64_t seq = 0;
    struct timespec start = {0, 0};
};

RequestLog request_log;

const char kHexDigits[] = "0123456789abcdef";

// One 24-byte overlay area.
void area_object(const uint8_t* a, LogLine* out) {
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

}  // namespace

void LogLine::raw(const char* text) {
    while (*text != '\0') character(*text++);
}

void LogLine::character(char c) {
    if (length_ + 1 < sizeof text_) text_[length_++] = c;
    text_[length_] = '\0';
}

void LogLine::decimal(uint64_t value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) character(digits[--n]);
}

void LogLine::hex_byte(uint8_t value) {
    character(kHexDigits[value >> 4]);
    character(kHexDigits[value & 15]);
}

void LogLine::number(const char* name, uint64_t value) {
    raw(",\"");
    raw(name);
    raw("\":");
    decimal(value);
}

void LogLine::signed_number(const char* name, int64_t value) {
    raw(",\"");
    raw(name);
    raw("\":");
    if (value < 0) {
        character('-');
        decimal(static_cast<uint64_t>(-(value + 1)) + 1);
    } else {
        decimal(static_cast<uint64_t>(value));
    }
}

void LogLine::string(const char* name, const char* value) {
    raw(",\"");
    raw(name);
    raw("\":\"");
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
    request_log.fd = open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (request_log.fd < 0) return -1;
    request_log.seq = 0;
    clock_gettime(CLOCK_MONOTONIC, &request_log.start);
    return 0;
}

void sim_log_stop() {
    if (request_log.fd >= 0) close(request_log.fd);
    request_log.fd = -1;
}

void sim_log_entry(const char* request, int result, int err, const LogLine& fields) {
    if (request_log.fd < 0) return;
    const int saved_errno = errno;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ms = (static_cast<int64_t>(now.tv_sec) - request_log.start.tv_sec) * 1000 +
                       (now.tv_nsec - request_log.start.tv_nsec) / 1000000;
    ++request_log.seq;
    LogLine line;
    line.raw("{\"seq\":");
    line.decimal(request_log.seq);
    line.signed_number("t_ms", ms);
    line.raw(",\"request\":\"");
    line.raw(request);
    line.character('"');
    line.signed_number("result", result);
    line.signed_number("errno", err);
    line.raw(fields.text());
    line.raw("}\n");
    // One write a line: a reader never sees half of one.
    const ssize_t written = write(request_log.fd, line.text(), line.length());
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
        for (int i = 0; i < 12; ++i) {
            if (i > 0) out->character(',');
            area_object(r + 8 + 24 * i, out);
        }
        out->character(']');
        break;
    default:
        break;
    }
}
