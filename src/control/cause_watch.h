// SPDX-License-Identifier: MIT
//
// Seeing at once that a said cause cleared. A stream that waits on a cause
// (a size without a layout, a glyph set that cannot be loaded, a query the
// driver refuses) is said once, and the tick no longer runs every 10 ms for
// it; the wait loop waits on what can end the cause instead:
// - the driver's streams: where the platform can tell that they changed
//   (the simulator's driver description, an inotify watch), its descriptor;
//   a camera's driver answers queries only, so there the waiting streams'
//   state and size are asked every 40 ms, without a pass (two requests a
//   stream, no file touched, nothing said);
// - the resource folders (a glyph file put back): the folder watch's
//   descriptor (overlay/resources/folder_watch.h).
// A pass runs as soon as either says that the cause may have cleared.
#pragma once

#include <poll.h>

#include "core/stamp.h"

// Asked this often where the platform cannot tell: well within the 50 ms in
// which a cleared cause must be seen.
constexpr int kCauseQueryMilliseconds = 40;

// What the wait loop waits on besides its signals.
struct CauseWaits {
    struct pollfd fds[2];
    int count;        // descriptors in fds
    int timeout_ms;   // -1: none; else the streams are asked after it
};

// The waits while a selected stream of `stamp` waits on a said cause;
// nothing (no descriptor, no timeout) otherwise.
CauseWaits cause_waits(const Stamp& stamp);

// After the wait: takes what the descriptors hold, or, after a timeout, asks
// the waiting streams. Returns true when a pass is to run now.
bool cause_may_have_cleared(const Stamp& stamp, CauseWaits* waits, bool timed_out);
