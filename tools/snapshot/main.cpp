// SPDX-License-Identifier: MIT
//
// stampel-snapshot ROOT STREAM OUT.png: draws what stream STREAM of the
// simulated camera under ROOT shows, from the last overlay record the driver
// accepted for it (ROOT/var/iav/requests.log), the overlay buffer
// (ROOT/var/iav/overlay.buf) and the stream's size (ROOT/dev/iav).
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cli.h"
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

const ToolInfo kInfo = {
    "stampel-snapshot",
    "[OPTION]... ROOT STREAM OUT.png",
    "Draws what stream number STREAM of the simulated camera under ROOT shows into\n"
    "OUT.png: the stream's picture size from ROOT/dev/iav, a test picture, and over\n"
    "it the overlay areas of the last record the driver accepted for the stream\n"
    "(ROOT/var/iav/requests.log), read from the overlay buffer\n"
    "(ROOT/var/iav/overlay.buf). Everything is read and checked before OUT.png is\n"
    "written.\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help and exit\n"
    "      --version    show the version and exit\n"
    "\n"
    "Exit status: 0 when the picture was written, 1 when it could not be, 2 for a\n"
    "usage error.\n",
};

// At most 10 digits keeps the sum below 10^10, far inside 64 bits, before the check against
// UINT32_MAX: "4294967296" is refused; signs, spaces and empty text are refused too.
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
    if (stat(path.c_str(), &st) < 0) return report_failure("cannot read %s: %s", path.c_str(), strerror(errno));
    // 1 << 30 bytes is 1 GiB; the size is checked before any memory is allocated.
    if (st.st_size > kMaxBufferFile) return report_failure("%s is larger than 1 GiB", path.c_str());
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<FILE, decltype(&fclose)> f(fopen(path.c_str(), "rb"), &fclose);
    if (!f) return report_failure("cannot read %s: %s", path.c_str(), strerror(errno));
    buffer->resize(size_t(st.st_size));
    // An empty file skips fread; a short read or read error shows up only as fewer bytes taken.
    size_t got = buffer->empty() ? 0 : fread(buffer->data(), 1, buffer->size(), f.get());
    // A file that shrank meanwhile is taken at the length actually read, so
    // that the bounds checks hold against what is in memory.
    buffer->resize(got);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    static const option kLong[] = {{nullptr, 0, nullptr, 0}};
    // The tool has no options of its own; the handler refuses every letter, leaving only what
    // parse_options handles itself.
    const std::vector<std::string> operands =
        parse_options(kInfo, argc, argv, "", kLong, [](int, const char*) { return false; });
    if (operands.size() != 3)
        usage_error(operands.size() < 3 ? "ROOT, STREAM and OUT.png are needed" : "too many operands");
    uint32_t stream = 0;
    if (!parse_stream(operands[1].c_str(), &stream))
        usage_error("STREAM must be a number, not %s", operands[1].c_str());
    const std::string& root = operands[0];
    const std::string& out_path = operands[2];

    const std::string log_path = request_log_path(root);
    InsertHistory history;
    // read_insert_history leaves errno set on failure, which is reported here.
    if (read_insert_history(log_path, stream, &history) < 0)
        return report_failure("cannot read %s: %s", log_path.c_str(), strerror(errno));
    // Unreadable lines are only a warning; the accepted records found are still used.
    if (history.unreadable_lines > 0)
        report_warning("%d unreadable lines in %s ignored", history.unreadable_lines, log_path.c_str());
    // Two cases are told apart: no record at all for the stream, and records that are all hidden.
    if (history.stream.records == 0)
        return report_failure("no overlay record for stream %" PRIu32 " in %s", stream, log_path.c_str());
    if (history.stream.shown_records == 0)
        return report_failure("no enabled overlay record for stream %" PRIu32 " in %s (%" PRId64
                              " records, all hidden)",
                              stream, log_path.c_str(), history.stream.records);

    std::string node_path = root + "/dev/iav";
    std::string node_text;
    if (sim_read_whole_file(node_path, &node_text) < 0)
        return report_failure("cannot read %s: %s", node_path.c_str(), strerror(errno));
    SimDriverConfig config;
    int bad_line = 0;
    std::string why;
    // On a parse error the parser fills in the bad line number and the reason.
    if (sim_parse_driver_config(node_text, &config, &bad_line, &why) < 0)
        return report_failure("%s line %d: %s", node_path.c_str(), bad_line, why.c_str());
    SimStream size = sim_config_stream(config, stream);
    // A zero width or height means the stream has no size in the node file.
    if (size.width == 0 || size.height == 0)
        return report_failure("stream %" PRIu32 " has no picture size in %s", stream, node_path.c_str());
    // The cap bounds the frame at 16384 * 16384 * 3 = 805306368 bytes of RGB before allocation.
    if (size.width > kMaxFrameSide || size.height > kMaxFrameSide)
        return report_failure("stream %" PRIu32 " is larger than 16384 x 16384 in %s", stream, node_path.c_str());

    Frame frame;
    draw_test_frame(&frame, size.width, size.height);
    // Only the last accepted record counts; bit 0 of its enable decides whether the overlay shows,
    // and when it is clear the buffer is not even read.
    const InsertRecord& record = history.stream.last;
    int drawn = 0;
    if (record.enable & 1) {
        std::string buffer_path = root + "/var/iav/overlay.buf";
        std::vector<uint8_t> buffer;
        if (read_buffer(buffer_path, &buffer) != 0) return kExitFailure;
        std::vector<std::string> warnings;
        drawn = draw_areas(&frame, record, buffer, &warnings);
        for (const std::string& w : warnings) report_warning("%s", w.c_str());
    }
    // The PNG is written only after the log, the node file and the buffer were all read, so any
    // earlier failure leaves OUT.png untouched.
    if (write_png(out_path, frame) < 0) return kExitFailure;
    // The summary repeats the shown-or-hidden branch taken above.
    if (record.enable & 1) {
        printf("stream %" PRIu32 ": %" PRIu32 " x %" PRIu32 ", record %" PRId64 ", %d areas drawn into %s\n",
               stream, size.width, size.height, record.seq, drawn, out_path.c_str());
    } else {
        printf("stream %" PRIu32 ": overlay hidden by record %" PRId64 "; %s shows the bare frame\n",
               stream, record.seq, out_path.c_str());
    }
    return kExitOk;
}
