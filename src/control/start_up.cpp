// SPDX-License-Identifier: MIT

#include "control/start_up.h"

#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "control/clock_takeover.h"
#include "control/command_line.h"
#include "control/config_start.h"
#include "control/driver_wait.h"
#include "control/main_loop.h"
#include "control/update_tick.h"
#include "core/bounded_text.h"
#include "core/settings.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/buffer/overlay_buffer.h"
#include "platform/platform.h"
#include "status/device_tree.h"
#include "text2bitmap.h"

namespace {

// Set when the camera id display flag has been looked for in the device tree.
bool camera_id_on_osd_read = false;

int disable_overlay_check() {
    IavCheckSetting setting;
    memset(&setting, 0, sizeof setting);
    setting.bytes[8] = 1;  // the little-endian word at byte 8 is 1
    if (platform_ioctl(iav_fd, kIavCheckDisable, &setting) < 0) {
        printf("****stampel_cpio disabale iav check error!!!\n");
        return -1;
    }
    printf("****stampel_cpio disabale iav check ok!!!\n");
    return 0;
}

void build_initial_bitmap_paths() {
    struct PathRow {
        int slot;
        const char* relative;
    };
    const PathRow rows[] = {
        {kBmpLogo, "Qirel_Res/osd_res_8bit/osdlogo-8bit.bmp"},
        {kBmpBattery, "Qirel_Res/osd_res_8bit/battery/ba00-8bit.bmp"},
        {kBmpMoon, "Qirel_Res/osd_res_8bit/moon/moon15-8bit.bmp"},
        {kBmpIcon02, "Qirel_Res/osd_res_8bit/temp_hum/02-8bit.bmp"},
        {kBmpIcon01, "Qirel_Res/osd_res_8bit/temp_hum/01-8bit.bmp"},
    };
    for (const PathRow& row : rows) {
        BmpItem& item = g_settings.bmp_items[row.slot];
        format_field(item.path, "%s/%s", g_settings.qirel_prefix_path, row.relative);
    }
    for (TextItem& item : g_settings.text_items)
        format_field(item.font_path, "%s", g_settings.ttf_font_path);
}

void read_camera_id_on_osd() {
    int value;
    if (camera_id_on_osd_read) {
        value = g_settings.camera_id_on_osd_raw;
    } else {
        camera_id_on_osd_read = true;
        if (device_tree_read_int("kx_camraid_on_osd", &g_settings.camera_id_on_osd_raw) == 0)
            value = g_settings.camera_id_on_osd_raw;
        else
            value = -1;
    }
    g_settings.camera_id_on_osd = value;
}

}  // namespace

void start_up_reset() { camera_id_on_osd_read = false; }

int stampel_main(int argc, char** argv) {
    // A log or console shows each message when it happens, in order with the
    // perror lines on standard error.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (platform_start() < 0) return kExitStartFailed;

    iav_fd = open_driver_when_present();
    if (iav_fd < 0) return kExitNormal;
    if (argc < 2) {
        print_usage();
        return kExitStartFailed;
    }
    if (parse_command_line(argc, argv) < 0) return kExitStartFailed;
    load_stamp_configuration();
    set_clock_from_boot_loader();
    if (disable_overlay_check() < 0) return kExitStartFailed;
    switch (map_buffer_when_ready(iav_fd)) {
    case BufferWait::kMapped: break;
    // Stopped before anything was shown or mapped: nothing to hide.
    case BufferWait::kStopped: return kExitNormal;
    case BufferWait::kNoRoom: return kExitStartFailed;
    }
    if (!autorun_requested()) return kExitNormal;

    printf("Run in auto upate mode.\n");
    OverlayInsert& first = overlay_inserts[g_settings.stream_id];
    first.id = static_cast<uint32_t>(g_settings.stream_id);
    first.enable |= 1;

    text2bitmap_lib_init(&g_settings.text_pixel_type);
    build_initial_bitmap_paths();
    release_font_resources();  // no glyph set loaded yet
    read_camera_id_on_osd();
    // A termination signal taken during start-up stops the daemon before its
    // first pass, through the same shutdown.
    if (!termination_requested()) run_until_stopped();
    const bool all_hidden = shut_down();
    return an_update_failed() || !all_hidden ? kExitFailure : kExitNormal;
}
