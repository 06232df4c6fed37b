// SPDX-License-Identifier: MIT
//
// What tells one version of a resource file from the next: its inode, size
// and modification time. A picture, glyph file or font whose stamp changed
// is read again; one whose stamp is the same is not.
#pragma once

#include <ctime>
#include <sys/types.h>

struct FileStamp {
    bool present;  // the file could be looked at
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
};

// The stamp of the camera file `path` (as the daemon knows it), or one with
// `present` false when it cannot be looked at.
FileStamp stamp_of(const char* path);

// The stamp of a host path that the platform has already placed (the font,
// which FreeType opens itself).
FileStamp stamp_of_host_path(const char* host_path);

// The same for a file whose stamp is kept and compared again only after its
// folders saw a change (resource_watch.h): its folders are watched first
// (overlay/folder_watch.h).
FileStamp watched_stamp_of(const char* path);
FileStamp watched_stamp_of_host_path(const char* host_path);

bool same_stamp(const FileStamp& a, const FileStamp& b);
