// SPDX-License-Identifier: MIT

#include "control/freetype_pass.h"

#include <cstdio>

#include "control/boot_conditions.h"
#include "control/stream_faults.h"
#include "control/stream_readiness.h"
#include "control/tick_timer.h"
#include "core/settings.h"
#include "overlay/freetype/freetype_compose.h"
#include "overlay/freetype/freetype_layout.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/buffer/record_check.h"
#include "status/camera_id.h"
#include "status/datetime_moon.h"
#include "status/temperature_battery.h"

namespace {

// One stream of the pass. Returns 1 when submitted, 0 when skipped, -1 when
// the pass fails.
int update_stream(int s) {
    uint32_t width = 0, height = 0;
    if (!stream_ready_for_pass(s, kFreeTypeFirstDataSlot, &width, &height)) return 0;
    write_resource_dir(width, height);
    const ResolutionLayout* layout = freetype_layout_for(width, height);
    if (layout == nullptr) {
        // On the 10 ms start-up tick the cause is said once; later, on every pass.
        const StreamCause cause{StreamFault::unsupported_size, width, height};
        if (say_stream_cause(s, cause, g_settings.tick_rearm_pending != 0))
            printf("Not support resolution %dx%d  to auto do ovleray yet, stream_id:%d \n", static_cast<int>(width),
                   static_cast<int>(height), s);
        return hide_undrawable_stream(s, cause);
    }

    update_datetime_moonphase_info();
    if (g_settings.sensor_refresh_pending) update_temperature_battery();
    write_battery_icon_path();  // the icon of this stream's resolution
    apply_freetype_text_sizes(*layout);
    read_camera_id();
    // The readings' places depend on their lengths: after the refresh.
    apply_freetype_positions(*layout);

    if (compose_freetype_stream(s) < 0) return -1;
    if (submit_checked_overlay_insert(s, kFreeTypeFirstDataSlot, FrameSize{width, height}) < 0) return -1;
    return 1;
}

}  // namespace

int update_all_overlay() {
    if (!g_settings.running) {
        printf("Caught quit siganl, didn't insert overlay!!!\n");
        return 0;
    }
    if (boot_conditions_say_exit()) exit_from_tick();

    const int submitted = update_selected_streams(update_stream);
    if (submitted < 0) return -1;
    // Once something is shown the texts only need to follow the clock.
    if (submitted > 0 && g_settings.tick_rearm_pending) {
        g_settings.tick_rearm_pending = 0;
        slow_tick_timer(kFreeTypeTickMicroseconds);
    }
    return 0;
}
