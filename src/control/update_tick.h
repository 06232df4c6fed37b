// SPDX-License-Identifier: MIT
//
// The periodic update tick: one pass of the selected composition mode.
#pragma once

// Runs one pass for every expiry of the tick timer; does nothing once
// `running` is clear. A failed pass clears `running`.
void overlay_update_tick(int signal_number);

// Whether a pass failed (its budget exceeded, its submission refused), which
// ended the daemon.
bool an_update_failed();

// Forgets a failed pass, as at process start.
void update_tick_reset();
