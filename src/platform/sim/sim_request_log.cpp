// Writing the request log and decoding driver records for it. Records are
// decoded from their bytes at the driver's own offsets, not through the C++
// structs, so that a struct laid out wrongly shows up in the log.
#include "platform/sim/sim_request_log.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <time.h>

#include "platform/byte_order.h"
#include "platform/sim/sim_driver_config.h"
#include "platform/sim/sim_fs.h"

namespace {

struct RequestLog {
    std::unique_ptr<FILE, decltype(&fclose)> file{nullptr, &fclose};
    uint64_t seq = 0;
    struct timespec start = {0, 0};
};

RequestLog request_log;

void add(std::string* out, const char* name, uint64_t value) {
    char buf[64];
    snprintf(buf, sizeof buf, ",\"%s\":%" PRIu64, name, value);
    *out += buf;
}

// One 24-byte overlay area.
std::string area_object(const uint8_t* a) {
    char buf[256];
    snprintf(buf, sizeof buf,
             "{\"enable\":%u,\"width\":%u,\"pitch\":%u,\"height\":%u,\"total_size\":%" PRIu32
             ",\"start_x\":%u,\"start_y\":%u,\"clut_offset\":%" PRIu32 ",\"data_offset\":%" PRIu32 "}",
             get_le16(a + 0), get_le16(a + 2), get_le16(a + 4), get_le16(a + 6), get_le32(a + 8), get_le16(a + 12),
             get_le16(a + 14), get_le32(a + 16), get_le32(a + 20));
    return buf;
}

}  // namespace

int sim_log_start(const std::string& host_path) {
    sim_log_stop();
    if (sim_make_parent_dirs(host_path) < 0) return -1;
    request_log.file.reset(fopen(host_path.c_str(), "w"));
    if (!request_log.file) return -1;
    // Room for the longest line, so that each line reaches the file in one
    // write and a reader never sees half of one.
    setvbuf(request_log.file.get(), nullptr, _IOFBF, 1 << 16);
    request_log.seq = 0;
    clock_gettime(CLOCK_MONOTONIC, &request_log.start);
    return 0;
}

void sim_log_stop() { request_log.file.reset(); }

void sim_log_entry(const char* request, int result, int err, const std::string& fields) {
    if (!request_log.file) return;
    int saved_errno = errno;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ms = (static_cast<int64_t>(now.tv_sec) - request_log.start.tv_sec) * 1000 +
                 (now.tv_nsec - request_log.start.tv_nsec) / 1000000;
    ++request_log.seq;
    fprintf(request_log.file.get(),
            "{\"seq\":%" PRIu64 ",\"t_ms\":%" PRId64 ",\"request\":\"%s\",\"result\":%d,\"errno\":%d%s}\n",
            request_log.seq, ms, request, result, err, fields.c_str());
    fflush(request_log.file.get());
    errno = saved_errno;
}

std::string sim_record_fields(int request, const uint8_t* r) {
    std::string out;
    switch (request) {
    case kSimCheckDisable: {
        static const char digits[] = "0123456789abcdef";
        out = ",\"hex\":\"";
        for (int i = 0; i < 40; ++i) {
            out += digits[r[i] >> 4];
            out += digits[r[i] & 15];
        }
        out += "\"";
        break;
    }
    case kSimQueryBuf:
        add(&out, "buffer_id", get_le32(r));
        add(&out, "length", get_le32(r + 4));
        add(&out, "offset", get_le32(r + 8));
        break;
    case kSimStreamState:
        add(&out, "id", get_le32(r));
        add(&out, "state", get_le32(r + 4));
        break;
    case kSimStreamFormat:
        add(&out, "id", get_le32(r));
        add(&out, "width", get_le32(r + 12));
        add(&out, "height", get_le32(r + 16));
        break;
    case kSimSetOverlayInsert:
        add(&out, "id", get_le32(r));
        add(&out, "enable", r[4]);
        out += ",\"areas\":[";
        for (int i = 0; i < 12; ++i) {
            if (i > 0) out += ",";
            out += area_object(r + 8 + 24 * i);
        }
        out += "]";
        break;
    default:
        break;
    }
    return out;
}

std::string sim_json_string(const char* s) {
    std::string out = "\"";
    for (const char* p = s; p && *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += "\"";
    return out;
}
