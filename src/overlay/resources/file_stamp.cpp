// SPDX-License-Identifier: MIT

#include "overlay/resources/file_stamp.h"

#include <climits>
#include <sys/stat.h>

#include "overlay/resources/folder_watch.h"
#include "platform/platform.h"

namespace {

FileStamp from_stat(int result, const struct stat& st) {
    if (result != 0) return FileStamp{};
    return FileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

}  // namespace

FileStamp stamp_of(const char* path) {
    struct stat st;
    return from_stat(platform_stat(path, &st), st);
}

FileStamp stamp_of_host_path(const char* host_path) {
    struct stat st;
    return from_stat(stat(host_path, &st), st);
}

// The watch comes before the look: a change after the look is then an event.
// An empty name is no file and has no folder to watch.
FileStamp watched_stamp_of(const char* path) {
    char host[PATH_MAX];
    if (path[0] != '\0' && platform_file_path(path, host, sizeof host) == 0) watch_folders_of(host);
    return stamp_of(path);
}

FileStamp watched_stamp_of_host_path(const char* host_path) {
    if (host_path[0] != '\0') watch_folders_of(host_path);
    return stamp_of_host_path(host_path);
}

bool same_stamp(const FileStamp& a, const FileStamp& b) {
    if (a.present != b.present) return false;
    if (!a.present) return true;
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec;
}
