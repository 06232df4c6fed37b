// SPDX-License-Identifier: MIT

#include "control/daemon_state.h"

#include "control/boot_conditions.h"
#include "control/command_line.h"
#include "control/start_up.h"
#include "control/stream_faults.h"
#include "control/stream_readiness.h"
#include "control/tick_timer.h"
#include "control/update_tick.h"
#include "core/settings.h"
#include "overlay/pictures/bitmap_area.h"
#include "overlay/fastosd/fastosd_compose.h"
#include "overlay/resources/folder_watch.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/buffer/record_check.h"
#include "overlay/resources/refused_files.h"
#include "overlay/freetype/string_area.h"
#include "overlay/text/text_clut.h"
#include "overlay/buffer/text_memory.h"
#include "platform/regular_file.h"
#include "status/camera_id.h"
#include "status/datetime_moon.h"
#include "status/temperature_battery.h"
#include "core/stamp_config.h"
#include "text2bitmap.h"

void reset_daemon_state() {
    release_all_bitmaps();
    release_font_resources();
    text2bitmap_lib_deinit();

    settings_initialise();
    g_stamp_config = default_stamp_config();
    command_line_reset();
    tick_timer_reset();
    update_tick_reset();
    start_up_reset();
    stream_faults_reset();
    stream_readiness_reset();
    fastosd_compose_reset();
    boot_conditions_reset();
    overlay_buffer_reset();
    text_clut_reset();
    record_check_reset();
    refused_files_reset();
    regular_file_reset();
    string_area_reset();
    text_memory_reset();
    folder_watch_reset();
    camera_id_reset();
    datetime_moon_reset();
    temperature_battery_reset();
}
