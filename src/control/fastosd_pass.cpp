// SPDX-License-Identifier: MIT

#include "control/fastosd_pass.h"

#include <cstdio>

#include "control/boot_conditions.h"
#include "control/stream_faults.h"
#include "control/stream_readiness.h"
#include "control/tick_timer.h"
#include "core/settings.h"
#include "overlay/fastosd/fastosd_compose.h"
#include "overlay/fastosd/fastosd_layout.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/buffer/record_check.h"
#include "status/camera_id.h"
#include "status/datetime_moon.h"
#include "status/temperature_battery.h"

namespace {

// Hands the resolution's loaded glyph set to every text item. Returns false
// when no slot holds it.
bool attach_glyph_set(int res_index) {
    const FontResource* set = loaded_glyph_set(res_index);
    if (set == nullptr) return false;
    for (TextItem& item : g_settings.text_items) {
        item.glyph_index_mem = set->font_index_mem.data();
        item.glyph_mem = set->font_mem.data();
        item.glyph_lookup = set->lookup.first_entry;
        item.glyph_index_size = static_cast<uint32_t>(set->font_index_mem.size());
        item.glyph_mem_size = static_cast<uint32_t>(set->font_mem.size());
        item.res_index = static_cast<uint8_t>(res_index);
    }
    return true;
}

// One stream of the pass. Returns 1 when submitted, 0 when skipped, -1 when
// the pass fails.
int update_stream(int s) {
    // The date refresher keeps its own clock for the stream being updated.
    g_update_stream_id = s;
    uint32_t width = 0, height = 0;
    if (!stream_ready_for_pass(s, kFastOsdFirstDataSlot, &width, &height)) return 0;
    // On the 10 ms start-up tick a cause is said once; later, on every pass.
    const bool start_up_tick = g_settings.fastosd_tick_rearm_pending != 0;
    const int res_index = resolution_index(width, height);
    if (res_index < 0) {
        const StreamCause cause{StreamFault::unsupported_size, width, height};
        if (say_stream_cause(s, cause, start_up_tick))
            printf("Not support resolution %dx%d  to auto do ovleray yet, stream_id:%d \n", static_cast<int>(width),
                   static_cast<int>(height), s);
        return hide_undrawable_stream(s, cause);
    }
    const StreamCause not_loaded{StreamFault::glyph_set_not_loaded, static_cast<uint32_t>(res_index), 0};
    const bool quiet = start_up_tick && same_stream_cause(s, not_loaded);
    const int loaded = load_stream_font_resource_to_mem(res_index, quiet);
    if (loaded < 0) {
        // A set refused before and unchanged since was said when it was refused.
        if (say_stream_cause(s, not_loaded, start_up_tick) && loaded != kGlyphSetRefusedBefore)
            printf("load_stream_font_resource_to_mem failed, stream_id:%d res_index:%d\n", s, res_index);
        return hide_undrawable_stream(s, not_loaded);
    }
    if (!attach_glyph_set(res_index)) {
        const StreamCause cause{StreamFault::glyph_set_not_in_slot, static_cast<uint32_t>(res_index), 0};
        if (say_stream_cause(s, cause, start_up_tick))
            printf("Not found font mem info in list res_index:%d something error\n", res_index);
        return hide_undrawable_stream(s, cause);
    }
    write_resource_dir(width, height);

    update_datetime_moonphase_info();
    if (g_settings.sensor_refresh_pending) update_temperature_battery();
    write_battery_icon_path();  // the icon of this stream's resolution
    read_camera_id();
    // The readings' places depend on their lengths: after the refresh.
    apply_fastosd_layout(res_index);

    if (compose_fastosd_stream(s, width) < 0) return -1;
    if (submit_checked_overlay_insert(s, kFastOsdFirstDataSlot, FrameSize{width, height}) < 0) return -1;
    return 1;
}

}  // namespace

int update_all_overlay_same_fastosd() {
    if (boot_conditions_say_exit()) exit_from_tick();
    const int updated = update_selected_streams(update_stream);
    if (updated < 0) return -1;
    if (updated > 0 && g_settings.fastosd_tick_rearm_pending) {
        g_settings.fastosd_tick_rearm_pending = 0;
        slow_tick_timer(kFastOsdTickMicroseconds);
    }
    return 0;
}
