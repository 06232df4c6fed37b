// SPDX-License-Identifier: MIT

#include "control/stream_readiness.h"

#include <cstdio>

#include "control/resource_watch.h"
#include "control/stream_faults.h"
#include "core/bounded_text.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

// Streams whose missing data slot has been said: it never changes.
bool no_slot_said[kStreamCount];
// Every stream of the last pass that was not submitted has a cause that was
// said.
bool every_stream_said = false;

}  // namespace

bool stream_ready_for_pass(int stream, int first_data_slot, FrameSize* frame) {
    // The buffer has eight data slots; nothing may be written past the last.
    if (stream + first_data_slot >= kStreamSlotCount) {
        if (!no_slot_said[stream]) printf("Stream %d has no data slot in the overlay buffer, skipped\n", stream);
        no_slot_said[stream] = true;
        return false;
    }
    // A driver that keeps refusing a query is said once, until it answers.
    uint32_t state = 0;
    const StreamCause state_refused{StreamFault::state_refused, 0, 0};
    if (get_stream_state(stream, &state, same_stream_cause(stream, state_refused)) < 0) {
        if (say_stream_cause(stream, state_refused)) printf("get_stream_state error stream_id:%d\n", stream);
        return false;
    }
    if (state != kStreamStateReady) {
        clear_stream_cause(stream);
        return false;
    }
    const StreamCause format_refused{StreamFault::format_refused, 0, 0};
    if (get_stream_format(stream, &frame->width, &frame->height, same_stream_cause(stream, format_refused)) < 0) {
        if (say_stream_cause(stream, format_refused)) printf("get_stream_format error, stream_id:%d\n", stream);
        return false;
    }
    return true;
}

int update_selected_streams(const Stamp& stamp, bool start_up_tick, StreamPass update_stream) {
    notice_changed_resources();
    int submitted = 0;
    int said = 0;
    every_stream_said = true;
    for (int s = 0; s < kStreamCount; s++) {
        if (!stamp.streams[s]) continue;
        const int result = update_stream(stamp, s, start_up_tick);
        if (result < 0) return -1;
        if (result > 0) {
            submitted = 1;
            stream_shown(s);
        } else if (no_slot_said[s] || stream_cause(s).fault != StreamFault::none) {
            said++;
        } else {
            every_stream_said = false;  // not encoding yet: nothing was said
        }
    }
    // Without a stream selected nothing is ever said: the start-up tick runs on.
    if (said == 0) every_stream_said = false;
    return submitted;
}

bool every_undrawn_stream_said() { return every_stream_said; }

ResourceDir resource_dir_of(const char* prefix, FrameSize frame) {
    // Joined, as "%s/Qirel_Res/osd_res_8bit_%d_%d/" would write it: this runs
    // on every stream-pass.
    ResourceDir dir;
    join_field(dir.path, {prefix, "/Qirel_Res/osd_res_8bit_", padded_decimal(static_cast<int>(frame.width)).text, "_",
                          padded_decimal(static_cast<int>(frame.height)).text, "/"});
    return dir;
}

void stream_readiness_reset() {
    for (bool& said : no_slot_said) said = false;
    every_stream_said = false;
}
