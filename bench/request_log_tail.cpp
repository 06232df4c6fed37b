// SPDX-License-Identifier: MIT

#include "request_log_tail.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The number after "key": between begin and end, or false when absent.
bool field(const char* begin, const char* end, const char* key, int64_t* value) {
    char pattern[48];
    const int n = snprintf(pattern, sizeof pattern, "\"%s\":", key);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof pattern) return false;
    const char* at = std::search(begin, end, pattern, pattern + n);
    if (at == end) return false;
    const char* digits = at + n;
    char* stop = nullptr;
    errno = 0;
    const long long v = strtoll(digits, &stop, 10);
    if (stop == digits || stop > end || errno == ERANGE) return false;
    *value = v;
    return true;
}

bool field_u32(const char* begin, const char* end, const char* key, uint32_t* value) {
    int64_t v = 0;
    if (!field(begin, end, key, &v) || v < 0 || v > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// The value of "request":"...".
std::pair<const char*, size_t> request_name(const char* begin, const char* end) {
    static const char key[] = "\"request\":\"";
    const char* at = std::search(begin, end, key, key + sizeof key - 1);
    if (at == end) return {nullptr, 0};
    const char* name = at + sizeof key - 1;
    const char* close = std::find(name, end, '"');
    if (close == end) return {nullptr, 0};
    return {name, static_cast<size_t>(close - name)};
}

bool named(const std::pair<const char*, size_t>& name, const char* want) {
    return name.second == strlen(want) && memcmp(name.first, want, name.second) == 0;
}

// The twelve areas, flat objects in order after "areas".
bool read_areas(const char* begin, const char* end, SnapshotRecord* record) {
    const char* p = begin;
    for (int a = 0; a < kSnapshotAreaCount; ++a) {
        const char* open = std::find(p, end, '{');
        const char* close = std::find(open, end, '}');
        if (open == end || close == end) return false;
        SnapshotArea& area = record->areas[a];
        if (!field_u32(open, close, "enable", &area.enable) || !field_u32(open, close, "width", &area.width) ||
            !field_u32(open, close, "pitch", &area.pitch) || !field_u32(open, close, "height", &area.height) ||
            !field_u32(open, close, "total_size", &area.total_size) ||
            !field_u32(open, close, "start_x", &area.start_x) || !field_u32(open, close, "start_y", &area.start_y) ||
            !field_u32(open, close, "clut_offset", &area.clut_offset) ||
            !field_u32(open, close, "data_offset", &area.data_offset))
            return false;
        p = close + 1;
    }
    return true;
}

}  // namespace

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RequestLogTail::RequestLogTail(std::string path, int first_stream, int last_stream)
    : path_(std::move(path)), first_stream_(first_stream), last_stream_(last_stream) {
    reset();
}

void RequestLogTail::reset() {
    inode_ = 0;
    offset_ = 0;
    partial_.clear();
    lines_ = 0;
    passes_begun_ = 0;
    pass_finished_ = false;
    last_growth_ms_ = steady_ms();
    for (int s = 0; s < kTailStreams; ++s) {
        records_[s] = 0;
        last_[s] = SnapshotRecord();
    }
    refused_submissions_ = 0;
    error_.clear();
}

bool RequestLogTail::poll() {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // no driver opened yet
    struct stat st;
    if (fstat(fd, &st) < 0) {
        close(fd);
        return true;
    }
    // A new file (a daemon started again) or an emptied one: read from its start.
    if (st.st_ino != inode_ || st.st_size < offset_) {
        inode_ = st.st_ino;
        offset_ = 0;
        partial_.clear();
    }
    // Only up to the size the file had now: lines written meanwhile wait for
    // the next poll.
    const off_t size = st.st_size;
    bool ok = true;
    if (size > offset_) {
        std::string chunk(static_cast<size_t>(size - offset_), '\0');
        size_t got = 0;
        while (got < chunk.size()) {
            const ssize_t n = pread(fd, &chunk[got], chunk.size() - got, offset_ + static_cast<off_t>(got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        chunk.resize(got);
        offset_ += static_cast<off_t>(got);
        last_growth_ms_ = steady_ms();
        partial_ += chunk;
        size_t start = 0;
        for (size_t nl = partial_.find('\n'); nl != std::string::npos; nl = partial_.find('\n', start)) {
            if (!take_line(partial_.data() + start, partial_.data() + nl)) ok = false;
            start = nl + 1;
        }
        partial_.erase(0, start);
    }
    close(fd);
    return ok;
}

void RequestLogTail::truncate_now() {
    if (::truncate(path_.c_str(), 0) == 0) {
        offset_ = 0;
        partial_.clear();
    }
}

int64_t RequestLogTail::quiet_ms() const { return steady_ms() - last_growth_ms_; }

bool RequestLogTail::pass_ended(int64_t pass, int quiet) const {
    if (pass <= 0 || pass > passes_begun_) return false;
    if (pass < passes_begun_) return true;
    return pass_finished_ || quiet_ms() >= quiet;
}

bool RequestLogTail::take_line(const char* begin, const char* end) {
    ++lines_;
    const auto name = request_name(begin, end);
    int64_t result = 0, id = -1;
    if (name.first == nullptr || !field(begin, end, "result", &result)) {
        if (error_.empty()) error_ = "unreadable request log line: " + std::string(begin, end);
        return false;
    }
    field(begin, end, "id", &id);
    if (named(name, "stream_state")) {
        if (id == first_stream_) {
            ++passes_begun_;
            pass_finished_ = false;
        }
        int64_t state = 0;
        field(begin, end, "state", &state);
        // The last stream not ready, or not even asked about: nothing more this pass.
        if (id == last_stream_ && (result != 0 || state != 2)) pass_finished_ = true;
        return true;
    }
    if (named(name, "stream_format")) {
        if (id == last_stream_ && result != 0) pass_finished_ = true;
        return true;
    }
    if (!named(name, "set_overlay_insert")) return true;
    if (id == last_stream_) pass_finished_ = true;
    if (result != 0) {
        ++refused_submissions_;
        return true;
    }
    if (id < 0 || id >= kTailStreams) return true;
    SnapshotRecord record;
    record.id = static_cast<uint32_t>(id);
    static const char kAreas[] = "\"areas\"";
    const char* areas = std::search(begin, end, kAreas, kAreas + sizeof kAreas - 1);
    int64_t enable = 0;
    if (areas == end || !field(begin, areas, "enable", &enable) || !read_areas(areas, end, &record)) {
        if (error_.empty()) error_ = "unreadable overlay record: " + std::string(begin, end);
        return false;
    }
    int64_t seq = 0;
    field(begin, end, "seq", &seq);
    record.seq = seq;
    record.enable = static_cast<uint32_t>(enable);
    last_[id] = record;
    ++records_[id];
    return true;
}
