// SPDX-License-Identifier: MIT

#include "control/fastosd_pass.h"

#include <cstdio>

#include "control/boot_conditions.h"
#include "control/stream_faults.h"
#include "control/stream_readiness.h"
#include "control/view_memory.h"
#include "core/resolutions.h"
#include "overlay/buffer/record_check.h"
#include "overlay/fastosd/fastosd_compose.h"
#include "overlay/fastosd/fastosd_layout.h"
#include "overlay/fastosd/glyph_sets.h"
#include "status/pushed_values.h"
#include "status/camera_id.h"
#include "status/datetime_moon.h"
#include "status/temperature_battery.h"
#include "platform/platform.h"

namespace {

// Whether a glyph set without "-" was said: once per process.
bool said_no_dash = false;

// A clock that cannot be right shows dashes where the stream's glyph set
// has them; a set without them shows the clock as it reads, said once.
void dash_untrusted_time(int res_index, ShownTime* time) {
    if (!time->untrusted) return;
    const FontResource* set = loaded_glyph_set(res_index);
    if (set == nullptr || set->lookup.first_entry[static_cast<uint8_t>('-')] < 0) {
        if (set != nullptr && !said_no_dash) {
            said_no_dash = true;
            printf("Glyph set %d has no '-': a clock that cannot be right is shown as it reads\n",
                   glyph_file_number(res_index));
        }
        return;
    }
    dash_shown_time(time);
}

// The clock as the pass read it, once: every stream shows that reading.
time_t pass_clock = 0;

// One stream of the pass. Returns 1 when submitted, 0 when skipped, -1 when
// the pass fails.
int update_stream(const Stamp& stamp, int s, bool /*start_up_tick*/) {
    FrameSize frame{};
    if (!stream_ready_for_pass(s, kFastOsdFirstDataSlot, &frame)) return 0;
    const int res_index = resolution_index(frame.width, frame.height);
    if (res_index < 0) {
        const StreamCause cause{StreamFault::unsupported_size, frame.width, frame.height};
        if (say_stream_cause(s, cause))
            printf("Not support resolution %dx%d  to auto do ovleray yet, stream_id:%d \n",
                   static_cast<int>(frame.width), static_cast<int>(frame.height), s);
        return hide_undrawable_stream(s, cause);
    }
    const StreamCause not_loaded{StreamFault::glyph_set_not_loaded, static_cast<uint32_t>(res_index), 0};
    const bool quiet = same_stream_cause(s, not_loaded);
    const int loaded = load_stream_font_resource_to_mem(stamp.prefix, res_index, quiet);
    if (loaded < 0) {
        // A set refused before and unchanged since was said when it was refused.
        if (say_stream_cause(s, not_loaded) && loaded != kGlyphSetRefusedBefore)
            printf("load_stream_font_resource_to_mem failed, stream_id:%d res_index:%d\n", s, res_index);
        return hide_undrawable_stream(s, not_loaded);
    }
    const FontResource* set = loaded_glyph_set(res_index);
    if (set == nullptr) {
        const StreamCause cause{StreamFault::glyph_set_not_in_slot, static_cast<uint32_t>(res_index), 0};
        if (say_stream_cause(s, cause))
            printf("Not found font mem info in list res_index:%d something error\n", res_index);
        return hide_undrawable_stream(s, cause);
    }
    const StreamView& view = fastosd_stream_view_at(stamp, s, frame, res_index, pass_clock);

    if (compose_fastosd_stream(s, view, *set, res_index, text_look(stamp), frame.width, stamp.config.log_level) < 0)
        return -1;
    if (submit_checked_overlay_insert(s, kFastOsdFirstDataSlot, frame) < 0) return -1;
    return 1;
}

}  // namespace

void fastosd_stream_view(const Stamp& stamp, int stream, FrameSize frame, int res_index, StreamView* view) {
    *view = fastosd_stream_view_at(stamp, stream, frame, res_index, platform_time());
}

const StreamView& fastosd_stream_view_at(const Stamp& stamp, int stream, FrameSize frame, int res_index, time_t now) {
    // What the stream shows: its own clock (stream 1 holds a small step
    // back), the sensor measured once per process, the camera id.
    ShownStatus status;
    update_datetime_moonphase_info_at(stamp.config, stream, now, &status.time);
    dash_untrusted_time(res_index, &status.time);
    status.sensors = take_sensor_readings(stamp.adc_channel);
    status.camera_id = stamp.config.name_set ? stamp.config.camera_name : read_camera_id();
    status.camera_named = stamp.config.name_set;
    take_configured_lines(stamp.config, &status);
    apply_pushed_values(stamp.config, &status);
    StreamView* view = kept_view(stream, stamp, res_index, status);
    if (view != nullptr) return *view;
    view = fresh_view(stream, stamp, res_index, status);
    fastosd_view(stamp, res_index, resource_dir_of(stamp.prefix, frame).path, status, view);
    return *view;
}

int update_all_overlay_same_fastosd(const Stamp& stamp, bool start_up_tick) {
    if (boot_conditions_say_exit()) exit_from_tick();
    pass_clock = platform_time();
    return update_selected_streams(stamp, start_up_tick, update_stream);
}

void fastosd_pass_reset() { said_no_dash = false; }
