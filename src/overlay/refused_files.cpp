// SPDX-License-Identifier: MIT

#include "overlay/refused_files.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "platform/platform.h"

namespace {

struct Refusal {
    char path[256];
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
};

// A few broken files at a time is all a camera's tree can hold in practice;
// the oldest refusal makes room for a new one (and is read once more).
constexpr int kRemembered = 16;
Refusal refusals[kRemembered];
int count = 0;
int next = 0;

bool same_file(const Refusal& r, const struct stat& st) {
    return r.dev == st.st_dev && r.ino == st.st_ino && r.size == st.st_size && r.mtime.tv_sec == st.st_mtim.tv_sec &&
           r.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

Refusal* find(const char* path) {
    for (int i = 0; i < count; ++i) {
        if (strncmp(refusals[i].path, path, sizeof refusals[i].path) == 0) return &refusals[i];
    }
    return nullptr;
}

}  // namespace

bool refused_and_unchanged(const char* path) {
    const Refusal* r = find(path);
    if (r == nullptr) return false;
    struct stat st;
    return platform_stat(path, &st) == 0 && same_file(*r, st);
}

void remember_refused(const char* path) {
    struct stat st;
    if (path[0] == '\0' || platform_stat(path, &st) != 0) return;
    Refusal* r = find(path);
    if (r == nullptr) {
        r = &refusals[next];
        next = (next + 1) % kRemembered;
        if (count < kRemembered) ++count;
    }
    snprintf(r->path, sizeof r->path, "%s", path);
    r->dev = st.st_dev;
    r->ino = st.st_ino;
    r->size = st.st_size;
    r->mtime = st.st_mtim;
}

void refused_files_reset() {
    count = 0;
    next = 0;
}
