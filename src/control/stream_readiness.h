// SPDX-License-Identifier: MIT
//
// The checks both pass drivers make for every selected stream before they
// compose it, and the loop over the selected streams.
#pragma once

#include <cstdint>

#include "core/stamp.h"
#include "overlay/buffer/record_check.h"

// Whether stream `stream`, whose areas go into data slot `stream` +
// `first_data_slot`, is to be composed on this pass: it must have a slot
// inside the buffer, be in the ready state and report its size (into
// `*frame`). Prints why a stream is skipped (a stream that is merely not
// ready is skipped silently; one without a data slot is said once).
bool stream_ready_for_pass(int stream, int first_data_slot, FrameSize* frame);

// One stream of a pass: returns 1 when it submitted the stream, 0 when it
// skipped it and -1 when the pass fails.
using StreamPass = int (*)(const Stamp& stamp, int stream, bool start_up_tick);

// Runs `update_stream` for every stream the stamp selects, in order, after a
// look at the resource files in use (a changed one is read again). Returns -1
// at the first failure, else 1 when some stream was submitted and 0 when
// none was.
int update_selected_streams(const Stamp& stamp, bool start_up_tick, StreamPass update_stream);

// Whether every stream that the last pass selected and did not submit was
// skipped for a cause that has been said (a size without a layout, a glyph
// set that cannot be loaded, a refused query, no data slot), rather than
// because it is not encoding yet.
bool every_undrawn_stream_said();

// The bitmap folder of a stream: "<prefix>/Qirel_Res/osd_res_8bit_<width>_<height>/".
// The trailing slash stays: paths built from it hold a doubled one.
struct ResourceDir {
    char path[256];
};
ResourceDir resource_dir_of(const char* prefix, FrameSize frame);

// Forgets which streams' missing slots were said, as at process start.
void stream_readiness_reset();
