// SPDX-License-Identifier: MIT

#include "control/update_tick.h"

#include <cstdio>

#include "control/fastosd_pass.h"
#include "control/freetype_pass.h"
#include "control/stream_readiness.h"
#include "control/tick_timer.h"
#include "platform/platform.h"

namespace {

// Signals are taken synchronously (control/main_loop.h), so plain flags
// suffice.
bool running = true;
// Set when a pass failed and so ended the daemon: it then exits with status 1.
bool update_failed = false;

void stop_after_failed_update(const char* message) {
    printf("%s\n", message);
    running = false;
    update_failed = true;
}

}  // namespace

bool daemon_running() { return running; }

void stop_daemon() { running = false; }

void overlay_update_tick(const Stamp& stamp) {
    if (!running) return;
    // Where in the second the pass began: a slowed tick that no longer falls
    // just after the wall clock's second (the clock was stepped) is aligned
    // again after the pass.
    const int64_t started = platform_time_ns();
    const bool start_up_tick = !tick_timer_slowed();
    const bool freetype = stamp.mode == ComposeMode::kFreeType;
    const int submitted = freetype ? update_all_overlay(stamp, start_up_tick)
                                   : update_all_overlay_same_fastosd(stamp, start_up_tick);
    if (submitted < 0) {
        stop_after_failed_update(freetype ? "update_all_overlay failed!" : "update_all_overlay_same_fastosd failed!");
        return;
    }
    // Once something is shown the texts only need to follow the clock. When
    // every stream waits on a cause that was said, 10 ms gain nothing either:
    // the wait loop watches for the cause to clear (control/cause_watch.h).
    if (start_up_tick && (submitted > 0 || every_undrawn_stream_said()))
        slow_tick_timer(freetype ? kFreeTypeTickMicroseconds : kFastOsdTickMicroseconds);
    keep_tick_timer_in_phase(started);
}

bool an_update_failed() { return update_failed; }

void update_tick_reset() {
    running = true;
    update_failed = false;
}
