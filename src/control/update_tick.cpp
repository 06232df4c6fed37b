// SPDX-License-Identifier: MIT

#include "control/update_tick.h"

#include <cstdio>

#include "control/fastosd_pass.h"
#include "control/freetype_pass.h"
#include "control/tick_timer.h"
#include "core/settings.h"
#include "platform/platform.h"

namespace {

// Set when a pass failed and so ended the daemon: it then exits with status 1.
bool update_failed = false;

void stop_after_failed_update(const char* message) {
    printf("%s\n", message);
    g_settings.running = 0;
    update_failed = true;
}

}  // namespace

void overlay_update_tick(int /*signal_number*/) {
    if (!g_settings.running) return;
    // Where in the second the pass began: a slowed tick that no longer falls
    // just after the wall clock's second (the clock was stepped) is aligned
    // again after the pass.
    const int64_t started = platform_time_ns();
    if (static_cast<uint8_t>(g_settings.flag_linuxosd_same_fastosd) == 0) {
        if (update_all_overlay() < 0) stop_after_failed_update("update_all_overlay failed!");
    } else if (update_all_overlay_same_fastosd() < 0) {
        stop_after_failed_update("update_all_overlay_same_fastosd failed!");
    }
    if (g_settings.running) keep_tick_timer_in_phase(started);
}

bool an_update_failed() { return update_failed; }

void update_tick_reset() { update_failed = false; }
