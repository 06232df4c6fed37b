// SPDX-License-Identifier: MIT

#include "control/cause_watch.h"

#include <unistd.h>

#include "control/stream_faults.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/resources/folder_watch.h"
#include "platform/platform.h"

namespace {

bool a_stream_waits(const Stamp& stamp) {
    for (int s = 0; s < kStreamCount; ++s)
        if (stamp.streams[s] && stream_cause(s).fault != StreamFault::none) return true;
    return false;
}

// Whether stream `s`'s answers differ from those its cause was said for.
bool answers_changed(int s) {
    const StreamCause cause = stream_cause(s);
    uint32_t state = 0;
    const bool state_answered = get_stream_state(s, &state, true) == 0;
    if (cause.fault == StreamFault::state_refused) return state_answered;
    if (!state_answered) return true;
    if (state != kStreamStateReady) return true;
    uint32_t width = 0;
    uint32_t height = 0;
    const bool format_answered = get_stream_format(s, &width, &height, true) == 0;
    if (cause.fault == StreamFault::format_refused) return format_answered;
    if (cause.fault == StreamFault::unsupported_size) return !format_answered || width != cause.a || height != cause.b;
    // A glyph set's cause ends with a change of its files, which the folder
    // watch tells.
    return false;
}

}  // namespace

CauseWaits cause_waits(const Stamp& stamp) {
    CauseWaits waits{};
    waits.timeout_ms = -1;
    if (!a_stream_waits(stamp)) return waits;
    const int driver_fd = platform_driver_change_fd();
    if (driver_fd >= 0) {
        waits.fds[waits.count++] = pollfd{driver_fd, POLLIN, 0};
    } else {
        waits.timeout_ms = kCauseQueryMilliseconds;
    }
    const int folders_fd = folder_watch_fd();
    if (folders_fd >= 0) waits.fds[waits.count++] = pollfd{folders_fd, POLLIN, 0};
    return waits;
}

bool cause_may_have_cleared(const Stamp& stamp, CauseWaits* waits, bool timed_out) {
    bool cleared = false;
    for (int i = 0; i < waits->count; ++i) {
        if ((waits->fds[i].revents & POLLIN) == 0) continue;
        // The folder watch's events are kept for the pass, which looks at
        // the files they name; those about other files wake nobody.
        if (waits->fds[i].fd == folder_watch_fd()) {
            if (folder_watch_has_news()) cleared = true;
        } else if (platform_driver_changed()) {
            cleared = true;
        }
    }
    if (timed_out) {
        for (int s = 0; s < kStreamCount && !cleared; ++s)
            if (stamp.streams[s] && stream_cause(s).fault != StreamFault::none && answers_changed(s)) cleared = true;
    }
    return cleared;
}
