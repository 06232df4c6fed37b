// SPDX-License-Identifier: MIT

#include "overlay/resources/folder_watch.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// Entries made, removed, renamed or rewritten in a folder, and the folder
// itself going away: everything that can give a file in it another stamp.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The folders watched in this round, so that a folder shared by many files
// costs one system call. Fixed storage: watching allocates nothing.
constexpr size_t kFolderCount = 64;
constexpr size_t kFolderLength = 256;

struct FolderWatch {
    int fd = -1;
    bool all_covered = false;  // every folder asked for since the round began is watched
    std::array<std::array<char, kFolderLength>, kFolderCount> folders{};
    size_t folder_count = 0;
    std::array<char, kFolderLength> root{};  // the camera's "/" on this host when the round began
};

FolderWatch watch;

// The camera's "/" as a host folder, without trailing slashes ("/" stays).
bool host_root(std::array<char, kFolderLength>* out) {
    if (platform_file_path("/", out->data(), out->size()) < 0) return false;
    size_t length = strlen(out->data());
    while (length > 1 && (*out)[length - 1] == '/') (*out)[--length] = '\0';
    return true;
}

void new_round() {
    if (watch.fd >= 0) close(watch.fd);
    watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watch.folder_count = 0;
    watch.all_covered = watch.fd >= 0 && host_root(&watch.root);
}

bool already_watched(const char* folder) {
    for (size_t i = 0; i < watch.folder_count; ++i) {
        if (strcmp(watch.folders[i].data(), folder) == 0) return true;
    }
    return false;
}

void watch_folder(const char* folder) {
    if (already_watched(folder)) return;
    if (inotify_add_watch(watch.fd, folder, kWatchMask) < 0) {
        // A folder that does not exist is covered by the one above it (its
        // creation is an event there); anything else leaves a hole.
        if (errno != ENOENT && errno != ENOTDIR) watch.all_covered = false;
        return;
    }
    if (watch.folder_count == kFolderCount) {
        watch.all_covered = false;
        return;
    }
    snprintf(watch.folders[watch.folder_count++].data(), kFolderLength, "%s", folder);
}

// Cuts `path` back to the folder that holds its last name; false when
// nothing is left above it.
bool to_parent(char* path) {
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/') path[--length] = '\0';
    char* slash = strrchr(path, '/');
    if (slash == nullptr) return false;
    if (slash == path) {
        path[1] = '\0';  // the file system's root
    } else {
        *slash = '\0';
        // Doubled slashes ("osd_res_8bit_1920_1080//temp_hum") name one folder.
        while (slash > path + 1 && slash[-1] == '/') *--slash = '\0';
    }
    return true;
}

}  // namespace

void watch_folders_of(const char* host_path) {
    if (watch.fd < 0 || !watch.all_covered) return;
    std::array<char, kFolderLength> folder{};
    const int length = snprintf(folder.data(), folder.size(), "%s", host_path);
    if (length < 0 || static_cast<size_t>(length) >= folder.size()) {
        watch.all_covered = false;
        return;
    }
    if (!to_parent(folder.data())) {
        watch_folder(".");  // a name in the working folder
        return;
    }
    // From the file's folder up to the root: a folder above that is renamed
    // or replaced whole (a resource tree flashed anew) is an event there.
    for (;;) {
        watch_folder(folder.data());
        if (!watch.all_covered) return;
        if (strcmp(folder.data(), watch.root.data()) == 0 || strcmp(folder.data(), "/") == 0) return;
        if (!to_parent(folder.data())) {
            watch_folder(".");
            return;
        }
    }
}

bool watched_files_may_have_changed() {
    std::array<char, kFolderLength> root{};
    bool changed = watch.fd < 0 || !watch.all_covered || !host_root(&root) || strcmp(root.data(), watch.root.data()) != 0;
    if (!changed) {
        // Only whether anything came matters: drain the queue.
        alignas(struct inotify_event) char events[4096];
        for (;;) {
            const ssize_t got = read(watch.fd, events, sizeof events);
            if (got > 0) {
                changed = true;
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno != EAGAIN) changed = true;
            break;
        }
    }
    if (changed) new_round();
    return changed;
}

void folder_watch_reset() {
    if (watch.fd >= 0) close(watch.fd);
    watch = FolderWatch{};
}
