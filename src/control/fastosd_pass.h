// SPDX-License-Identifier: MIT
//
// The same-as-fast-OSD mode's pass over every selected stream: it decides
// which streams are composed, reads what they show, computes each one's view,
// hands it to the composition and submits it.
#pragma once

#include <ctime>

#include "core/stamp.h"
#include "core/stream_view.h"
#include "overlay/buffer/record_check.h"

// One pass of `stamp` (`start_up_tick`: the tick still runs at its start-up
// period). A lasting cause is said once, on whatever tick. Returns 1 when a stream was
// submitted, 0 when none was, or -1 when a stream's data exceeds its budget
// or a submission is refused. Ends the process (status 0) when the system
// has left the boot-time file system and the boot mode does not ask the
// daemon to stay.
int update_all_overlay_same_fastosd(const Stamp& stamp, bool start_up_tick);

// The view of stream `stream` of `frame` (resolution `res_index`) as a pass
// computes it: the stream's own clock, the sensor measured once per process,
// the camera id or the configured name.
void fastosd_stream_view(const Stamp& stamp, int stream, FrameSize frame, int res_index, StreamView* view);

// The view of stream `stream` for the pass's clock reading `now`: the
// stream's last view with the new time when nothing else it shows changed
// (control/view_memory.h), else computed afresh. Valid until the stream's
// next view.
const StreamView& fastosd_stream_view_at(const Stamp& stamp, int stream, FrameSize frame, int res_index, time_t now);

// Forgets what the pass said once per process, as at process start.
void fastosd_pass_reset();
