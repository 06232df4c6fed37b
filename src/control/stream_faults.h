// SPDX-License-Identifier: MIT
//
// Streams that are ready but cannot be drawn (a size without a layout, a
// glyph set that cannot be loaded): why, whether to say it again, and hiding
// such a stream's overlay until the cause clears.
//
// While nothing has been submitted yet the tick runs every 10 ms; a cause's
// messages are then said once, and again only when the cause changes. On the
// slower ticks that follow the first submission they are said on every pass.
#pragma once

#include <cstdint>

enum class StreamFault { none, unsupported_size, glyph_set_not_loaded, glyph_set_not_in_slot };

struct StreamCause {
    StreamFault fault;
    uint32_t a, b;  // the size, or the resolution index in `a`
};

// Whether the messages of `cause` for stream `stream` are to be printed on
// this pass (`start_up_tick`: the 10 ms tick is still running). Remembers
// the cause either way.
bool say_stream_cause(int stream, const StreamCause& cause, bool start_up_tick);

// Whether `cause` is the one last remembered for the stream.
bool same_stream_cause(int stream, const StreamCause& cause);

// A stream that cannot be drawn for `cause`: when its overlay was shown by an
// earlier submission, sends its record with the overlay switched off, with
// one line naming the cause (said once a cause), and forgets what its areas
// showed, so that it is drawn afresh once it can be. Returns 0 (the stream is
// skipped), or -1 after perror("IAV_IOC_SET_OVERLAY_INSERT") when the driver
// refuses the record (the pass fails).
int hide_undrawable_stream(int stream, const StreamCause& cause);

// The stream's record was submitted with its overlay shown: its cause is gone.
void stream_shown(int stream);

// Forgets every cause and shown stream, as at process start.
void stream_faults_reset();
