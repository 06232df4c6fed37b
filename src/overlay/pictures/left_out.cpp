// SPDX-License-Identifier: MIT

#include "overlay/pictures/left_out.h"

#include <cstdio>
#include <cstring>

#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/overlay_buffer.h"

// Clears `said` only when the name or size differs from the last note, so say_left_out repeats a
// line just for another picture or size; `this_try` marks the area for the current try's report.
void note_left_out(int stream, int area, const char* name, const FileStamp& stamp, uint32_t size, uint32_t room) {
    LeftOutNote& l = area_memory(stream, area).left_out;
    const bool same = l.size == size && strncmp(l.name, name, sizeof l.name) == 0;
    if (!same) l.said = false;
    l.set = true;
    l.this_try = true;
    snprintf(l.name, sizeof l.name, "%s", name);
    l.stamp = stamp;
    l.size = size;
    l.room = room;
}

void clear_left_out(int stream, int area) { area_memory(stream, area).left_out.set = false; }

void begin_left_out_try(int stream) {
    AreaMemory* areas = stream_memory(stream);
    // Only areas that a later note_left_out marks again in this try are reported by say_left_out.
    for (int area = 0; area < kOverlayAreaCount; ++area) areas[area].left_out.this_try = false;
}

bool still_left_out(int stream, int area, const char* name, uint32_t room, uint32_t* size) {
    const LeftOutNote& l = area_memory(stream, area).left_out;
    // A room no larger than the one that failed cannot fit it either: left out at room 5000, a
    // call with 4000 returns true without reading the file, one with 6000 returns false.
    if (!l.set || room > l.room || strncmp(l.name, name, sizeof l.name) != 0) return false;
    if (!same_stamp(l.stamp, stamp_of(name))) return false;
    *size = l.size;
    return true;
}

void say_left_out(int stream) {
    AreaMemory* areas = stream_memory(stream);
    for (int area = 0; area < kOverlayAreaCount; ++area) {
        LeftOutNote& l = areas[area].left_out;
        // Skips areas this try drew, and lines already printed for this name and size.
        if (!l.this_try || l.said) continue;
        printf("%s takes %u bytes, more than the %u bytes of stream %d's %u-byte budget left for it: left out\n",
               l.name, static_cast<unsigned>(l.size), static_cast<unsigned>(l.room), stream,
               static_cast<unsigned>(stream_budget));
        l.said = true;
    }
}

