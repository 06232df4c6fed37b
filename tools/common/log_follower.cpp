// SPDX-License-Identifier: MIT

#include "log_follower.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Bytes read with one call. A line longer than this is gathered over
// several reads; the buffer grows to hold it.
constexpr size_t kPiece = 64 * 1024;

}  // namespace

LogFollower::LogFollower(std::string path) : path_(std::move(path)) {}

LogFollower::~LogFollower() { close_file(); }

void LogFollower::close_file() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void LogFollower::forget() {
    close_file();
    offset_ = 0;
    target_ = 0;
    line_start_ = scanned_ = filled_ = 0;
}

int LogFollower::begin_read() {
    started_afresh_ = false;
    error_ = 0;
    // The file stays open from read to read; a log started by another
    // process may be another file at the same path, or none.
    struct stat st;
    if (fd_ >= 0 && (stat(path_.c_str(), &st) != 0 || st.st_ino != inode_ || st.st_dev != device_)) {
        started_afresh_ = offset_ > 0;
        forget();
    }
    if (fd_ < 0) {
        fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || fstat(fd_, &st) != 0) {
            error_ = errno;
            close_file();
            errno = error_;
            return -1;
        }
        inode_ = st.st_ino;
        device_ = st.st_dev;
    } else if (fstat(fd_, &st) != 0) {
        error_ = errno;
        return -1;
    }
    const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (size < offset_) {
        started_afresh_ = true;
        offset_ = 0;
        line_start_ = scanned_ = filled_ = 0;
    }
    // Lines written from now on wait for the next read.
    target_ = size;
    return 0;
}

bool LogFollower::next_line(std::string_view* line) {
    for (;;) {
        const void* newline =
            scanned_ < filled_ ? memchr(buffer_.data() + scanned_, '\n', filled_ - scanned_) : nullptr;
        if (newline != nullptr) {
            const size_t end = size_t(static_cast<const char*>(newline) - buffer_.data());
            *line = std::string_view(buffer_.data() + line_start_, end - line_start_);
            line_start_ = scanned_ = end + 1;
            return true;
        }
        scanned_ = filled_;
        if (fd_ < 0 || offset_ >= target_) return false;
        // The lines handed out make room for the next piece.
        if (line_start_ > 0) {
            memmove(buffer_.data(), buffer_.data() + line_start_, filled_ - line_start_);
            filled_ -= line_start_;
            scanned_ = filled_;
            line_start_ = 0;
        }
        const size_t want = size_t(std::min<uint64_t>(kPiece, target_ - offset_));
        if (buffer_.size() < filled_ + want) buffer_.resize(filled_ + want);
        const ssize_t got = pread(fd_, buffer_.data() + filled_, want, off_t(offset_));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = errno;
            return false;
        }
        // The file got shorter since the read began: the next read sees it.
        if (got == 0) {
            target_ = offset_;
            return false;
        }
        filled_ += size_t(got);
        offset_ += uint64_t(got);
    }
}

std::string_view LogFollower::unfinished_line() const {
    return std::string_view(buffer_.data() + line_start_, filled_ - line_start_);
}
