// SPDX-License-Identifier: MIT
//
// The checks both pass drivers make for every selected stream before they
// compose it.
#pragma once

#include <cstdint>

// Whether stream `stream`, whose areas go into data slot `stream` +
// `first_data_slot`, is to be composed on this pass: it must have a slot
// inside the buffer, be in the ready state and report its size. Prints why a
// stream is skipped (a stream that is merely not ready is skipped silently;
// one without a data slot is said once).
bool stream_ready_for_pass(int stream, int first_data_slot, uint32_t* width, uint32_t* height);

// Runs `update_stream` (which returns 1 when it submitted the stream, 0 when
// it skipped it and -1 when the pass fails) for every stream selected with
// -s, in order, after a look at the resource files in use (a changed one is
// read again). Returns -1 at the first failure, else 1 when some stream was
// submitted and 0 when none was.
int update_selected_streams(int (*update_stream)(int stream));

// Points `resource_dir` at the bitmap folder of a `width` x `height` stream:
// "<prefix>/Qirel_Res/osd_res_8bit_<width>_<height>/".
void write_resource_dir(uint32_t width, uint32_t height);

// Forgets which streams' missing slots were said, as at process start.
void stream_readiness_reset();
