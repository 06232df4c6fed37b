// SPDX-License-Identifier: MIT
//
// The view each stream was given on its last pass, with what it was
// computed from. Most passes change only the time text: a pass whose stamp,
// resolution and status are those of the stream's last pass but for the
// time takes that view with the new time instead of laying out every item
// and joining every picture path again.
#pragma once

#include "core/stamp.h"
#include "core/stream_view.h"

// Stream `stream`'s last view, its time text now `status.time.time`, when it
// was computed from `stamp`, `res_index` and `status` as they are now in
// everything but the time text; else null.
StreamView* kept_view(int stream, const Stamp& stamp, int res_index, const ShownStatus& status);

// Where to compute stream `stream`'s view afresh from these inputs, which
// are remembered with it.
StreamView* fresh_view(int stream, const Stamp& stamp, int res_index, const ShownStatus& status);

// Forgets every view, as at process start.
void view_memory_reset();
