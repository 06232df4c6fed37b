// SPDX-License-Identifier: MIT

#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files refused lately, so that each is said once until it changes. A
// handful at a time is all a broken tree holds; the oldest makes room.
struct Said {
    // The path is cut to 255 characters when stored, and lookups compare at most 256 bytes.
    char path[256];
    dev_t dev;
    ino_t ino;
    mode_t mode;
};
// The slots form a ring: once all 16 are used, the next new path overwrites the oldest.
constexpr int kRemembered = 16;
Said said[kRemembered];
int said_count = 0;
int said_next = 0;

// Returns true only when the path was said before and still names the same device, inode and mode.
// Example: a FIFO replaced by a directory at the same path differs in mode and is reported again.
bool said_before(const char* path, const struct stat& st) {
    for (int i = 0; i < said_count; ++i) {
        const Said& s = said[i];
        if (strncmp(s.path, path, sizeof s.path) == 0)
            return s.dev == st.st_dev && s.ino == st.st_ino && s.mode == st.st_mode;
    }
    return false;
}

// A path already present reuses its own slot. Otherwise the slot at said_next is taken; e.g. the
// 17th distinct path overwrites slot 0.
void remember_said(const char* path, const struct stat& st) {
    Said* slot = nullptr;
    for (int i = 0; i < said_count; ++i) {
        if (strncmp(said[i].path, path, sizeof said[i].path) == 0) slot = &said[i];
    }
    if (slot == nullptr) {
        slot = &said[said_next];
        said_next = (said_next + 1) % kRemembered;
        if (said_count < kRemembered) ++said_count;
    }
    snprintf(slot->path, sizeof slot->path, "%s", path);
    slot->dev = st.st_dev;
    slot->ino = st.st_ino;
    slot->mode = st.st_mode;
}

// Only the first letter and any '+' count, and 'b' is ignored. Example: "rb+" gives O_RDWR, and
// "wb" gives O_WRONLY|O_CREAT|O_TRUNC. Any other first letter makes the caller fail with EINVAL.
bool open_flags(const char* mode, int* flags) {
    const bool update = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': *flags = update ? O_RDWR : O_RDONLY; return true;
    case 'w': *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; return true;
    case 'a': *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; return true;
    default: return false;
    }
}

}  // namespace

// Only the file type bits of the mode are looked at; a type not listed is "a special file".
const char* file_kind(unsigned st_mode) {
    switch (st_mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFIFO: return "a FIFO";
    case S_IFDIR: return "a directory";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    default: return "a special file";
    }
}

FILE* open_regular_file(const char* host_path, const char* shown_path, const char* mode) {
    int flags = 0;
    if (!open_flags(mode, &flags)) {
        errno = EINVAL;
        return nullptr;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever (and a
    // write-only open for a reader); with it, the open returns at once.
    const int fd = open(host_path, flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    // fstat on the descriptor describes the very file that was opened, even if the path has been
    // replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        // close may overwrite errno, so the fstat error is saved and restored.
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    // The file is refused with EINVAL every time, but the line is printed only when this path and
    // identity are new.
    if (!S_ISREG(st.st_mode)) {
        if (!said_before(shown_path, st)) {
            printf("%s is %s, not a regular file: not read\n", shown_path, file_kind(st.st_mode));
            remember_said(shown_path, st);
        }
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK stays set on the descriptor; reads of a regular file are not affected by it.
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

// Only the counters are zeroed; said_before scans only the first said_count slots, so the old
// contents are never consulted.
void regular_file_reset() {
    said_count = 0;
    said_next = 0;
}
