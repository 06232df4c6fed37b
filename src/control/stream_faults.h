// SPDX-License-Identifier: MIT
//
// Streams that cannot be drawn for a lasting cause (a size without a layout,
// a glyph set that cannot be loaded, a driver that refuses to tell the
// stream's state or size): why, whether to say it, and hiding such a
// stream's overlay until the cause clears.
//
// A cause's messages are said once, on whatever tick, and again only when
// the cause changes, or clears and comes back: a camera left with a broken
// stream logs a few lines, not a line every pass.
#pragma once

#include <cstdint>

enum class StreamFault {
    none, unsupported_size, glyph_set_not_loaded, glyph_set_not_in_slot, state_refused, format_refused
};

struct StreamCause {
    StreamFault fault;
    uint32_t a, b;  // the size, or the resolution index in `a`
};

// Whether the messages of `cause` for stream `stream` are to be printed: it
// is not the cause last said for the stream. Remembers the cause either way.
bool say_stream_cause(int stream, const StreamCause& cause);

// Whether `cause` is the one last remembered for the stream.
bool same_stream_cause(int stream, const StreamCause& cause);

// The stream has no lasting cause any more (it is not encoding): one that
// comes back is said again.
void clear_stream_cause(int stream);

// The cause last said for the stream (fault `none` when there is none).
StreamCause stream_cause(int stream);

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
