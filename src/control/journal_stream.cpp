// SPDX-License-Identifier: MIT

#include "control/journal_stream.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A decimal number that runs up to `stop`; advances `text` past both.
bool take_number(const char** text, char stop, unsigned long long* value) {
    if (!isdigit(static_cast<unsigned char>(**text))) return false;
    char* end = nullptr;
    errno = 0;
    *value = strtoull(*text, &end, 10);
    if (errno != 0 || *end != stop) return false;
    *text = stop == '\0' ? end : end + 1;
    return true;
}

#ifdef STAMPEL_HAVE_STDERR_COOKIE
constexpr char kErrorLevel[] = "<3>";
bool at_line_start = true;

bool write_fully(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(STDERR_FILENO, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The stand-in's writer: the level before each line, the bytes as given.
ssize_t write_error_lines(void*, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const void* newline = memchr(data + done, '\n', size - done);
        const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - data) + 1 : size;
        if (at_line_start && !write_fully(kErrorLevel, sizeof kErrorLevel - 1)) break;
        if (!write_fully(data + done, end - done)) break;
        at_line_start = newline != nullptr;
        done = end;
    }
    return done > 0 || size == 0 ? static_cast<ssize_t>(done) : -1;
}
#endif

}  // namespace

bool is_journal_stream(const char* journal_stream, int fd) {
    if (journal_stream == nullptr) return false;
    unsigned long long device = 0, inode = 0;
    if (!take_number(&journal_stream, ':', &device) || !take_number(&journal_stream, '\0', &inode)) return false;
    struct stat st;
    if (fstat(fd, &st) < 0) return false;
    return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

bool mark_error_lines_for_journal() {
#ifdef STAMPEL_HAVE_STDERR_COOKIE
    if (!is_journal_stream(getenv("JOURNAL_STREAM"), STDERR_FILENO)) return false;
    cookie_io_functions_t io{};
    io.write = write_error_lines;
    FILE* lines = fopencookie(nullptr, "w", io);
    if (lines == nullptr) return false;
    // A whole line reaches the writer at once, and each line as soon as it
    // ends, as the journal got it before.
    setvbuf(lines, nullptr, _IOLBF, 0);
    fflush(stderr);
    at_line_start = true;
    stderr = lines;
    return true;
#else
    return false;
#endif
}
