// SPDX-License-Identifier: MIT

#include "control/start_up.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "control/clock_takeover.h"
#include "control/command_line.h"
#include "control/config_start.h"
#include "control/driver_wait.h"
#include "control/journal_stream.h"
#include "control/main_loop.h"
#include "control/service_notify.h"
#include "control/update_tick.h"
#include "overlay/buffer/overlay_buffer.h"
#include "platform/platform.h"
#include "status/device_tree.h"
#include "status/pushed_values.h"
#include "text2bitmap.h"

namespace {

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

// Whether the boot loader shows the camera id in the same-as-fast-OSD mode:
// kx_camraid_on_osd, -1 when it cannot be read (the id is then shown).
int32_t read_camera_id_on_osd() {
    int32_t raw = 1;
    return device_tree_read_int("kx_camraid_on_osd", &raw) == 0 ? raw : -1;
}

}  // namespace

int stampel_main(int argc, char** argv) {
    // A log or console shows each message when it happens, in order with the
    // perror lines on standard error.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Under systemd: the error lines at err in the journal, and the service
    // manager told when the start is over and that passes still run.
    mark_error_lines_for_journal();
    service_notify_start();
    if (platform_start() < 0) return kExitStartFailed;

    iav_fd = open_driver_when_present();
    if (iav_fd < 0) return kExitNormal;
    if (argc < 2) {
        print_usage();
        return kExitStartFailed;
    }
    // Everything the daemon is told at start goes into one stamp, read and
    // checked here; from then on every pass only reads it.
    Stamp stamp = default_stamp();
    if (parse_command_line(argc, argv, &stamp) < 0) return kExitStartFailed;
    load_stamp_configuration(&stamp);
    set_clock_from_boot_loader();
    if (disable_overlay_check() < 0) return kExitStartFailed;
    switch (map_buffer_when_ready(iav_fd)) {
    case BufferWait::kMapped: break;
    // Stopped before anything was shown or mapped: nothing to hide.
    case BufferWait::kStopped: return kExitNormal;
    case BufferWait::kNoRoom: return kExitStartFailed;
    }
    if (!stamp.autorun) return kExitNormal;

    printf("Run in auto upate mode.\n");
    // Hidden at the end whether or not a pass ever showed it.
    OverlayInsert& first = overlay_inserts[stamp.first_stream];
    first.id = static_cast<uint32_t>(stamp.first_stream);
    first.enable |= 1;

    text2bitmap_lib_init(&kTextPixels);
    stamp.camera_id_on_osd = read_camera_id_on_osd();
    // Watched from the start, whether or not the folder is there yet.
    pushed_values_start(stamp.config.values_folder);
    // A termination signal taken during start-up stops the daemon before its
    // first pass, through the same shutdown.
    if (!termination_requested()) run_until_stopped(stamp);
    const bool all_hidden = shut_down();
    return an_update_failed() || !all_hidden ? kExitFailure : kExitNormal;
}
