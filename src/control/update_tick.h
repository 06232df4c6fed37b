// SPDX-License-Identifier: MIT
//
// The periodic update tick: one pass of the stamp's composition mode, and
// the tick's period, which this module alone decides.
#pragma once

#include "core/stamp.h"

// Whether the daemon is to go on: true from the start until a termination
// signal or a failed pass stops it.
bool daemon_running();

// Stops the daemon: no pass runs any more, and the wait loop leaves.
void stop_daemon();

// Runs one pass of `stamp`'s mode, unless the daemon is stopped. While the
// tick still runs at its start-up period, a pass that submitted an overlay,
// or whose every stream waits on a cause it has said, slows it to the mode's
// period (500 ms in the same-as-fast-OSD mode, 1 s in the FreeType mode). A
// failed pass stops the daemon.
void overlay_update_tick(const Stamp& stamp);

// Whether a pass failed (its budget exceeded, its submission refused), which
// ended the daemon.
bool an_update_failed();

// Running again, with no failed pass, as at process start.
void update_tick_reset();
