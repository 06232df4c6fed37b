// SPDX-License-Identifier: MIT

#include "overlay/buffer/left_out.h"

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

struct LeftOut {
    bool set;        // the picture was left out and not drawn since
    bool this_try;   // left out by the stream's latest try
    bool said;
    char name[sizeof BmpItem::path];
    FileStamp stamp;
    uint32_t size;
    uint32_t room;
};
LeftOut left_out[kStreamCount][kOverlayAreaCount];

}  // namespace

void note_left_out(int stream, int area, const char* name, const FileStamp& stamp, uint32_t size, uint32_t room) {
    LeftOut& l = left_out[stream][area];
    // A cause counts as the same only when both name and size match; otherwise its line is owed
    // again.
    const bool same = l.size == size && strncmp(l.name, name, sizeof l.name) == 0;
    if (!same) l.said = false;
    l.set = true;
    l.this_try = true;
    snprintf(l.name, sizeof l.name, "%s", name);
    l.stamp = stamp;
    l.size = size;
    l.room = room;
}

void clear_left_out(int stream, int area) { left_out[stream][area].set = false; }

// Starts a stream's try. Only areas noted after this call are reported by say_left_out.
void begin_left_out_try(int stream) {
    for (LeftOut& l : left_out[stream]) l.this_try = false;
}

// True only for the same file, unchanged on disk, tried with no more room than when it was left
// out. Example: left out with 1000 bytes of room, then offered 1200, gives false and it is tried
// again.
bool still_left_out(int stream, int area, const char* name, uint32_t room, uint32_t* size) {
    const LeftOut& l = left_out[stream][area];
    if (!l.set || room > l.room || strncmp(l.name, name, sizeof l.name) != 0) return false;
    if (!same_stamp(l.stamp, stamp_of(name))) return false;
    *size = l.size;
    return true;
}

void say_left_out(int stream) {
    for (LeftOut& l : left_out[stream]) {
        if (!l.this_try || l.said) continue;
        // One line for each area left out by this try that has not been reported for its current
        // name and size.
        printf("%s takes %u bytes, more than the %u bytes of stream %d's %u-byte budget left for it: left out\n",
               l.name, static_cast<unsigned>(l.size), static_cast<unsigned>(l.room), stream,
               static_cast<unsigned>(stream_budget));
        l.said = true;
    }
}

void left_out_reset() {
    for (auto& stream : left_out)
        for (LeftOut& l : stream) l = LeftOut{};
}
