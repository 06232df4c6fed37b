#include "control/update_tick.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "control/bounded_text.h"
#include "control/command_line.h"
#include "control/resources.h"
#include "control/settings.h"
#include "control/tick_timer.h"
#include "overlay/fastosd_layout.h"
#include "overlay/fastosd_pass.h"
#include "overlay/freetype_pass.h"
#include "overlay/glyph_sets.h"
#include "overlay/overlay_buffer.h"
#include "overlay/stream_pass.h"
#include "platform/platform.h"
#include "status/camera_id.h"
#include "status/datetime_moon.h"
#include "status/device_tree.h"
#include "status/temperature_battery.h"

namespace {

// Hands the resolution's loaded glyph set to every text item. Returns false
// when no slot holds it.
bool attach_glyph_set(int res_index) {
    for (const FontResource& slot : font_resources) {
        if (slot.res_index != res_index || slot.loaded != 1) continue;
        for (TextItem& item : g_settings.text_items) {
            item.glyph_index_mem = slot.font_index_mem_addr;
            item.glyph_mem = slot.font_mem_addr;
            item.glyph_index_size = slot.font_index_size;
            item.glyph_mem_size = slot.font_mem_size;
            item.res_index = static_cast<uint8_t>(res_index);
        }
        return true;
    }
    return false;
}

// One stream of the pass. Returns 1 when submitted, 0 when skipped, -1 when
// the pass fails.
int update_stream(int s) {
    // The date refresher keeps its own clock for the stream being updated.
    g_update_stream_id = s;
    uint32_t width = 0, height = 0;
    if (!stream_ready_for_pass(s, kFastOsdFirstDataSlot, &width, &height)) return 0;
    const int res_index = resolution_index(width, height);
    if (res_index < 0) {
        printf("Not support resolution %dx%d  to auto do ovleray yet, stream_id:%d \n", static_cast<int>(width),
               static_cast<int>(height), s);
        return 0;
    }
    if (load_stream_font_resource_to_mem(res_index) < 0) {
        printf("load_stream_font_resource_to_mem failed, stream_id:%d res_index:%d\n", s, res_index);
        return 0;
    }
    if (!attach_glyph_set(res_index)) {
        printf("Not found font mem info in list res_index:%d something error\n", res_index);
        return 0;
    }
    format_field(g_settings.resource_dir, "%s/Qirel_Res/osd_res_8bit_%d_%d/",
             g_settings.qirel_prefix_path, static_cast<int>(width), static_cast<int>(height));

    update_datetime_moonphase_info();
    if (g_settings.sensor_refresh_pending) update_temperature_battery();
    read_camera_id();
    apply_fastosd_layout(res_index);

    if (compose_fastosd_stream(s, width) < 0) return -1;
    if (submit_overlay_insert(s) < 0) {
        perror("IAV_IOC_SET_OVERLAY_INSERT");
        return -1;
    }
    return 1;
}

}  // namespace

bool boot_conditions_say_exit() {
    struct stat st;
    const bool in_boot_fs = platform_stat("/etc/inittab", &st) == 0;
    if (!g_read_once.boot_mode_read) {
        g_read_once.boot_mode_read = 1;
        int32_t boot_mode = 0;
        // Without the property there is no exit test on this pass.
        if (device_tree_read_int("kx_boot_mode", &boot_mode) < 0) return false;
        if (boot_mode == 1) g_settings.auto_mode = 0;
    }
    return !in_boot_fs && g_settings.auto_mode == 0;
}

void exit_from_tick() {
    release_all_resources();
    printf("*****Not in cpio fs and not auto mode,stampel_cpio auto mode exit,byebye\n");
    exit(0);
}

int update_all_overlay_same_fastosd() {
    if (boot_conditions_say_exit()) exit_from_tick();
    bool updated = false;
    for (int s = 0; s < kStreamCount; s++) {
        if (!stream_enabled[s]) continue;
        int result = update_stream(s);
        if (result < 0) return -1;
        if (result > 0) updated = true;
    }
    if (updated && g_settings.fastosd_tick_rearm_pending) {
        g_settings.fastosd_tick_rearm_pending = 0;
        set_tick_timer(0, 500000, 0, 500000);
    }
    return 0;
}

void overlay_update_tick(int /*signal_number*/) {
    if (!g_settings.running) return;
    if (static_cast<uint8_t>(g_settings.flag_linuxosd_same_fastosd) == 0) {
        if (update_all_overlay() < 0) {
            printf("update_all_overlay failed!\n");
            g_settings.running = 0;
        }
        return;
    }
    if (update_all_overlay_same_fastosd() < 0) {
        printf("update_all_overlay_same_fastosd failed!\n");
        g_settings.running = 0;
    }
}
