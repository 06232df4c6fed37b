// SPDX-License-Identifier: MIT

#include "overlay/resources/refused_files.h"

#include <cstdio>
#include <cstring>

#include "overlay/resources/file_stamp.h"

namespace {

struct Refusal {
    char path[256];
    FileStamp stamp;
};

// A few broken files at a time is all a camera's tree can hold in practice;
// the oldest refusal makes room for a new one (and is read once more).
constexpr int kRemembered = 16;
Refusal refusals[kRemembered];
int count = 0;
int next = 0;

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
    // A file refused while it was there, and gone now, is tried again.
    return same_stamp(r->stamp, stamp_of(path));
}

void remember_refused(const char* path, bool missing_too) {
    if (path[0] == '\0') return;
    const FileStamp stamp = stamp_of(path);
    if (!stamp.present && !missing_too) return;
    Refusal* r = find(path);
    if (r == nullptr) {
        r = &refusals[next];
        next = (next + 1) % kRemembered;
        if (count < kRemembered) ++count;
    }
    snprintf(r->path, sizeof r->path, "%s", path);
    r->stamp = stamp;
}

void forget_refused(const char* path) {
    Refusal* r = find(path);
    if (r == nullptr) return;
    // The last one takes its place: the order of the others does not matter
    // while the list is not full, and the next refusal goes after the last.
    *r = refusals[count - 1];
    --count;
    next = count % kRemembered;
}

void refused_files_reset() {
    count = 0;
    next = 0;
}
