// SPDX-License-Identifier: MIT

#include "platform/replace_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor is closed on every path out: a daemon that writes the file
// for years must not hold one more descriptor each time.
int write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int open_new(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

}  // namespace

int replace_file_at(const char* host_path, const void* data, size_t size) {
    char temp[PATH_MAX];
    const int length = snprintf(temp, sizeof temp, "%s.new%ld", host_path, static_cast<long>(getpid()));
    if (length < 0 || static_cast<size_t>(length) >= sizeof temp) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = open_new(temp);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier process of the same id (a /run that outlived a
        // boot): unlink removes whatever it is, a link included, without
        // following it.
        if (unlink(temp) == 0) fd = open_new(temp);
    }
    if (fd < 0) return -1;
    int error = 0;
    if (write_all(fd, data, size) < 0) error = errno;
    if (close(fd) < 0 && error == 0) error = errno;
    if (error == 0 && rename(temp, host_path) < 0) error = errno;
    if (error != 0) {
        unlink(temp);
        errno = error;
        return -1;
    }
    return 0;
}

int read_boot_id(const char* host_path, char* out, size_t size) {
    const int fd = open(host_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    // Only a regular file is read: nothing on disk can hang the start.
    struct stat st;
    if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    char text[128];
    ssize_t n;
    do {
        n = read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    close(fd);
    if (n < 0) {
        errno = error;
        return -1;
    }
    text[n] = '\0';
    size_t length = 0;
    while (length < static_cast<size_t>(n) && text[length] != '\n' && text[length] != '\0') length++;
    if (length == 0 || length >= size) {
        errno = EINVAL;
        return -1;
    }
    for (size_t i = 0; i < length; i++) out[i] = text[i];
    out[length] = '\0';
    return 0;
}
