// SPDX-License-Identifier: MIT

#include "control/freetype_pass.h"

#include <cstdio>

#include "control/boot_conditions.h"
#include "control/stream_faults.h"
#include "control/stream_readiness.h"
#include "control/view_memory.h"
#include "core/resolutions.h"
#include "overlay/buffer/record_check.h"
#include "overlay/freetype/freetype_compose.h"
#include "overlay/freetype/freetype_layout.h"
#include "status/pushed_values.h"
#include "status/camera_id.h"
#include "status/datetime_moon.h"
#include "status/temperature_battery.h"
#include "platform/platform.h"

namespace {

// The clock every stream of this mode shows: the wall clock as it is, which
// the debug line of each stream-pass calls stream 0.
constexpr int kFreeTypeClockStream = 0;

// The clock as the pass read it, once: every stream shows that reading.
time_t pass_clock = 0;

// One stream of the pass. Returns 1 when submitted, 0 when skipped, -1 when
// the pass fails.
int update_stream(const Stamp& stamp, int s, bool /*start_up_tick*/) {
    FrameSize frame{};
    if (!stream_ready_for_pass(s, kFreeTypeFirstDataSlot, &frame)) return 0;
    const int res_index = resolution_index(frame.width, frame.height);
    if (res_index < 0) {
        const StreamCause cause{StreamFault::unsupported_size, frame.width, frame.height};
        if (say_stream_cause(s, cause))
            printf("Not support resolution %dx%d  to auto do ovleray yet, stream_id:%d \n",
                   static_cast<int>(frame.width), static_cast<int>(frame.height), s);
        return hide_undrawable_stream(s, cause);
    }
    const StreamView& view = freetype_stream_view_at(stamp, s, frame, res_index, pass_clock);

    const FreeTypeFont font{stamp.font_path, stamp.config.outline_width};
    if (compose_freetype_stream(s, view, font, text_look(stamp)) < 0) return -1;
    if (submit_checked_overlay_insert(s, kFreeTypeFirstDataSlot, frame) < 0) return -1;
    return 1;
}

}  // namespace

void freetype_stream_view(const Stamp& stamp, FrameSize frame, int res_index, StreamView* view) {
    // Computed afresh: the view kept for a stream is not touched.
    ShownStatus status;
    update_datetime_moonphase_info(stamp.config, kFreeTypeClockStream, &status.time);
    if (status.time.untrusted) dash_shown_time(&status.time);
    status.sensors = take_sensor_readings(stamp.adc_channel);
    status.camera_id = stamp.config.name_set ? stamp.config.camera_name : read_camera_id();
    status.camera_named = stamp.config.name_set;
    take_configured_lines(stamp.config, &status);
    apply_pushed_values(stamp.config, &status);
    freetype_view(stamp, res_index, resource_dir_of(stamp.prefix, frame).path, status, view);
}

const StreamView& freetype_stream_view_at(const Stamp& stamp, int stream, FrameSize frame, int res_index, time_t now) {
    ShownStatus status;
    update_datetime_moonphase_info_at(stamp.config, kFreeTypeClockStream, now, &status.time);
    // A clock that cannot be right shows dashes: the font has every
    // character.
    if (status.time.untrusted) dash_shown_time(&status.time);
    status.sensors = take_sensor_readings(stamp.adc_channel);
    status.camera_id = stamp.config.name_set ? stamp.config.camera_name : read_camera_id();
    status.camera_named = stamp.config.name_set;
    take_configured_lines(stamp.config, &status);
    apply_pushed_values(stamp.config, &status);
    StreamView* view = kept_view(stream, stamp, res_index, status);
    if (view != nullptr) return *view;
    view = fresh_view(stream, stamp, res_index, status);
    freetype_view(stamp, res_index, resource_dir_of(stamp.prefix, frame).path, status, view);
    return *view;
}

int update_all_overlay(const Stamp& stamp, bool start_up_tick) {
    if (boot_conditions_say_exit()) exit_from_tick();
    pass_clock = platform_time();
    return update_selected_streams(stamp, start_up_tick, update_stream);
}
