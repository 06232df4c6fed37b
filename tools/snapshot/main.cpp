// stampel-snapshot ROOT STREAM OUT.png: draws what stream STREAM of the
// simulated camera under ROOT shows, from the last overlay record the driver
// accepted for it (ROOT/var/iav/requests.log), the overlay buffer
// (ROOT/var/iav/overlay.buf) and the stream's size (ROOT/dev/iav).
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "frame_render.h"
#include "insert_history.h"
#include "platform/sim/sim_driver_config.h"
#include "platform/sim/sim_fs.h"
#include "png_file.h"

namespace {

// Frames larger than this are refused rather than allocated.
constexpr uint32_t kMaxFrameSide = 16384;
// The buffer file is read whole; a larger one is refused.
constexpr off_t kMaxBufferFile = 1LL << 30;

// Prints "stampel-snapshot: <message>" on standard error; returns exit status 1.
__attribute__((format(printf, 1, 2))) int fail(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fprintf(stderr, "stampel-snapshot: %s\n", message);
    return 1;
}

bool parse_stream(const char* text, uint32_t* stream) {
    if (*text == '\0' || strlen(text) > 10) return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + uint64_t(*p - '0');
    }
    if (v > UINT32_MAX) return false;
    *stream = static_cast<uint32_t>(v);
    return true;
}

int read_buffer(const std::string& path, std::vector<uint8_t>* buffer) {
    struct stat st;
    if (stat(path.c_str(), &st) < 0) return fail("cannot read %s: %s", path.c_str(), strerror(errno));
    if (st.st_size > kMaxBufferFile) return fail("%s is larger than 1 GiB", path.c_str());
    std::unique_ptr<FILE, decltype(&fclose)> f(fopen(path.c_str(), "rb"), &fclose);
    if (!f) return fail("cannot read %s: %s", path.c_str(), strerror(errno));
    buffer->resize(size_t(st.st_size));
    size_t got = buffer->empty() ? 0 : fread(buffer->data(), 1, buffer->size(), f.get());
    // A file that shrank meanwhile is taken at the length actually read, so
    // that the bounds checks hold against what is in memory.
    buffer->resize(got);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t stream = 0;
    if (argc != 4 || !parse_stream(argv[2], &stream)) {
        fprintf(stderr, "usage: stampel-snapshot ROOT STREAM OUT.png\n");
        return 2;
    }
    std::string root = argv[1];
    std::string out_path = argv[3];

    std::string log_path = root + "/var/iav/requests.log";
    InsertHistory history;
    if (read_insert_history(log_path, stream, &history) < 0)
        return fail("cannot read %s: %s", log_path.c_str(), strerror(errno));
    if (history.unreadable_lines > 0)
        fprintf(stderr, "stampel-snapshot: warning: %d unreadable lines in %s ignored\n",
                history.unreadable_lines, log_path.c_str());
    if (history.records == 0)
        return fail("no overlay record for stream %" PRIu32 " in %s", stream, log_path.c_str());
    if (history.enabled_records == 0)
        return fail("no enabled overlay record for stream %" PRIu32 " in %s (%d records, all hidden)",
                    stream, log_path.c_str(), history.records);

    std::string node_path = root + "/dev/iav";
    std::string node_text;
    if (sim_read_whole_file(node_path, &node_text) < 0)
        return fail("cannot read %s: %s", node_path.c_str(), strerror(errno));
    SimDriverConfig config;
    int bad_line = 0;
    std::string why;
    if (sim_parse_driver_config(node_text, &config, &bad_line, &why) < 0)
        return fail("%s line %d: %s", node_path.c_str(), bad_line, why.c_str());
    SimStream size = sim_config_stream(config, stream);
    if (size.width == 0 || size.height == 0)
        return fail("stream %" PRIu32 " has no picture size in %s", stream, node_path.c_str());
    if (size.width > kMaxFrameSide || size.height > kMaxFrameSide)
        return fail("stream %" PRIu32 " is larger than 16384 x 16384 in %s", stream, node_path.c_str());

    Frame frame;
    draw_test_frame(&frame, size.width, size.height);
    const SnapshotRecord& record = history.last;
    int drawn = 0;
    if (record.enable & 1) {
        std::string buffer_path = root + "/var/iav/overlay.buf";
        std::vector<uint8_t> buffer;
        if (read_buffer(buffer_path, &buffer) != 0) return 1;
        std::vector<std::string> warnings;
        drawn = draw_areas(&frame, record, buffer, &warnings);
        for (const std::string& w : warnings)
            fprintf(stderr, "stampel-snapshot: warning: %s\n", w.c_str());
    }
    if (write_png(out_path, frame) < 0) return 1;
    if (record.enable & 1) {
        printf("stream %" PRIu32 ": %" PRIu32 " x %" PRIu32 ", record %" PRId64 ", %d areas drawn into %s\n",
               stream, size.width, size.height, record.seq, drawn, out_path.c_str());
    } else {
        printf("stream %" PRIu32 ": overlay hidden by record %" PRId64 "; %s shows the bare frame\n",
               stream, record.seq, out_path.c_str());
    }
    return 0;
}
