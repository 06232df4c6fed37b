// SPDX-License-Identifier: MIT

#include "control/stream_faults.h"

#include <cstdio>

#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

// The cause last said for each stream. As statics these start zeroed, so each stream begins with
// fault none.
StreamCause causes[kStreamCount];
// The cause a hidden stream was hidden for (said once).
StreamCause hidden_for[kStreamCount];
// Whether the stream's last submitted record showed its overlay; only such a stream needs a hidden
// record.
bool shown[kStreamCount];

// Causes match only when the fault and both numbers match: unsupported_size at 1920x1080 and then
// at 1280x720 counts as a new cause.
bool same(const StreamCause& x, const StreamCause& y) { return x.fault == y.fault && x.a == y.a && x.b == y.b; }

// The refused queries and none fall through to the generic text.
void describe(const StreamCause& cause, char* text, size_t size) {
    switch (cause.fault) {
    case StreamFault::unsupported_size:
        snprintf(text, size, "its size %ux%u has no layout", static_cast<unsigned>(cause.a),
                 static_cast<unsigned>(cause.b));
        return;
    case StreamFault::glyph_set_not_loaded:
        snprintf(text, size, "the glyph set of res_index %u cannot be loaded", static_cast<unsigned>(cause.a));
        return;
    case StreamFault::glyph_set_not_in_slot:
        snprintf(text, size, "no glyph set slot holds res_index %u", static_cast<unsigned>(cause.a));
        return;
    case StreamFault::state_refused:
    case StreamFault::format_refused:
    case StreamFault::none:
        break;
    }
    snprintf(text, size, "it cannot be drawn");
}

}  // namespace

// The comparison is made before the store, so repeating a cause returns false and changing it
// returns true.
bool say_stream_cause(int stream, const StreamCause& cause) {
    const bool is_new = !same(causes[stream], cause);
    causes[stream] = cause;
    return is_new;
}

bool same_stream_cause(int stream, const StreamCause& cause) { return same(causes[stream], cause); }

void clear_stream_cause(int stream) { causes[stream] = StreamCause{}; }

StreamCause stream_cause(int stream) { return causes[stream]; }

// A stream that is not shown returns 0 at once, so no hidden record is sent twice. When the driver
// refuses, shown stays true and a later pass sends the record again.
int hide_undrawable_stream(int stream, const StreamCause& cause) {
    if (!shown[stream]) return 0;
    if (submit_hidden_record(stream) < 0) {
        perror("IAV_IOC_SET_OVERLAY_INSERT");
        return -1;
    }
    shown[stream] = false;
    if (!same(hidden_for[stream], cause)) {
        char why[96];
        describe(cause, why, sizeof why);
        printf("Stream %d is hidden until it can be drawn again: %s\n", stream, why);
        hidden_for[stream] = cause;
    }
    // Drawn afresh, as at start, once the cause clears.
    forget_stream(stream);
    return 0;
}

// Both remembered causes are cleared, so a cause that comes back after the stream was shown is
// said again.
void stream_shown(int stream) {
    shown[stream] = true;
    causes[stream] = StreamCause{};
    hidden_for[stream] = StreamCause{};
}

void stream_faults_reset() {
    for (int s = 0; s < kStreamCount; ++s) {
        causes[s] = StreamCause{};
        hidden_for[s] = StreamCause{};
        shown[s] = false;
    }
}
