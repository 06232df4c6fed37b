// SPDX-License-Identifier: MIT
//
// Follows a file that another process appends whole lines to while we read
// it, such as the simulated driver's request log: each read takes only the
// bytes added since the last one, up to the size the file had when the read
// began, and hands out whole lines only. Lines are handed out where they lie
// in one buffer that is read into a piece at a time and kept from read to
// read, so that following a log that grows by hundreds of lines a second
// allocates nothing once the buffer has reached its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class LogFollower {
public:
    explicit LogFollower(std::string path);
    ~LogFollower();
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    // Starts a read of what was added since the last one; next_line() then
    // hands out its whole lines. Returns 0, or -1 with errno set when the
    // file cannot be opened (ENOENT: nothing written yet). A missing file
    // counts as an empty log.
    int begin_read();
    // Whether the log started afresh before the read just begun: it got
    // shorter than what was read of it, another file took its place, or it
    // went away. What the caller kept of the old log is stale; the lines
    // handed out now are the new log's from its start. (A log started afresh
    // that has already grown past what was read of the old one, in the same
    // file, cannot be told apart from a log that grew.)
    bool started_afresh() const { return started_afresh_; }
    // The next whole line of the read begun, without its newline; the text
    // stays valid until the next call. False once every line up to the size
    // the file had at begin_read() is handed out, or when reading failed
    // (error() then says why).
    bool next_line(std::string_view* line);
    // Once next_line() returned false: the bytes after the last newline, a
    // line the writer has not finished (or a last line without a newline).
    std::string_view unfinished_line() const;
    // 0, or the errno of the last read that failed.
    int error() const { return error_; }
    // Bytes taken from the file so far, an unfinished line's included: the
    // same count before and after some step means the log did not grow.
    uint64_t bytes_read() const { return offset_; }
    // Forgets the log, for one that the caller has removed or emptied itself:
    // the next read starts at its beginning.
    void forget();

private:
    void close_file();

    std::string path_;
    int fd_ = -1;
    ino_t inode_ = 0;
    dev_t device_ = 0;
    uint64_t offset_ = 0;  // bytes of the file read into buffer_ so far
    uint64_t target_ = 0;  // the file's size when the read began
    // buffer_[line_start_, filled_) is read but not handed out; no newline
    // lies in [line_start_, scanned_).
    std::vector<char> buffer_;
    size_t line_start_ = 0;
    size_t scanned_ = 0;
    size_t filled_ = 0;
    bool started_afresh_ = false;
    int error_ = 0;
};
