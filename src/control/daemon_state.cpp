// SPDX-License-Identifier: MIT

#include "control/daemon_state.h"

#include "control/boot_conditions.h"
#include "control/fastosd_pass.h"
#include "control/resources.h"
#include "control/service_notify.h"
#include "control/stream_faults.h"
#include "control/stream_readiness.h"
#include "control/tick_timer.h"
#include "control/update_tick.h"
#include "control/view_memory.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/buffer/record_check.h"
#include "overlay/fastosd/fastosd_compose.h"
#include "overlay/fastosd/fastosd_lines.h"
#include "overlay/freetype/text_lines.h"
#include "overlay/resources/folder_watch.h"
#include "overlay/resources/refused_files.h"
#include "overlay/text/text_clut.h"
#include "overlay/text/text_memory.h"
#include "platform/regular_file.h"
#include "status/camera_id.h"
#include "status/datetime_moon.h"
#include "status/pushed_values.h"
#include "status/temperature_battery.h"

// Returns the whole process to its start values by releasing loaded resources first and then
// calling each module's own reset in turn, so a test that calls it before every case begins from
// the same state as a fresh daemon.
void reset_daemon_state() {
    // Pictures, glyph sets, the font in force and the text library, and what
    // every area remembers.
    release_resources_silently();

    // The resets run only after the resources are released, so no module is reset while pictures
    // or glyph sets it loaded are still held.
    tick_timer_reset();
    update_tick_reset();
    stream_faults_reset();
    stream_readiness_reset();
    fastosd_compose_reset();
    view_memory_reset();
    fastosd_pass_reset();
    text_lines_reset();
    fastosd_lines_reset();
    boot_conditions_reset();
    service_notify_reset();
    overlay_buffer_reset();
    record_check_reset();
    text_clut_reset();
    // This is the one step here that is not a module's plain reset: it is called with false.
    recompose_every_text(false);
    refused_files_reset();
    regular_file_reset();
    folder_watch_reset();
    camera_id_reset();
    datetime_moon_reset();
    temperature_battery_reset();
    pushed_values_reset();
}
