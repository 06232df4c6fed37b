#include "overlay/freetype_pass.h"

#include <cstdio>

#include "control/bounded_text.h"
#include "control/command_line.h"
#include "control/settings.h"
#include "control/tick_timer.h"
#include "control/update_tick.h"
#include "overlay/area_result.h"
#include "overlay/bitmap_area.h"
#include "overlay/freetype_layout.h"
#include "overlay/overlay_buffer.h"
#include "overlay/stream_pass.h"
#include "overlay/string_area.h"
#include "status/camera_id.h"
#include "status/datetime_moon.h"
#include "status/temperature_battery.h"

namespace {

// Stream s writes into data slot s + 5.
constexpr int kFirstDataSlot = 5;
// Texts take areas 0 to 4, bitmap items 0 to 4 areas 5 to 9.
constexpr int kFirstBitmapArea = kTextItemCount;
constexpr int kBitmapAreaCount = 5;

// Composes the five texts and the five bitmaps of stream `stream` into its
// data slot, one after the other. Returns 0, or -1 when they exceed the
// stream's budget.
int compose_stream(int stream) {
    SlotCursor cursor = start_slot_cursor(stream, stream + kFirstDataSlot);
    for (int area = 0; area < kTextItemCount; area++) {
        uint32_t size = 0;
        const int result = insert_string_ovlerylay_new_cpio(stream, area, &g_settings.text_items[area],
                                                            cursor.position, &size, room_left(cursor));
        if (!book_area(&cursor, area, result, size)) return -1;
    }
    for (int i = 0; i < kBitmapAreaCount; i++) {
        const int area = kFirstBitmapArea + i;
        BmpItem* item = &g_settings.bmp_items[i];
        uint32_t size = 0;
        const int result =
            insert_bmp_ovlerylay_cpio(stream, area, cursor.position, item, &size, room_left(cursor));
        if (result < 0 && result != kAreaOverBudget)
            printf("Insert bmp overlay failed, bmp_path:%s pos(%d, %d)\n", item->path, item->x, item->y);
        if (!book_area(&cursor, area, result, size)) return -1;
    }
    return 0;
}

// One stream of the pass. Returns 1 when submitted, 0 when skipped, -1 when
// the pass fails.
int update_stream(int s) {
    uint32_t width = 0, height = 0;
    if (!stream_ready_for_pass(s, kFirstDataSlot, &width, &height)) return 0;
    format_field(g_settings.resource_dir, "%s/Qirel_Res/osd_res_8bit_%d_%d/", g_settings.qirel_prefix_path,
                 static_cast<int>(width), static_cast<int>(height));
    const ResolutionLayout* layout = freetype_layout_for(width, height);
    if (layout == nullptr) {
        printf("Not support resolution %dx%d  to auto do ovleray yet, stream_id:%d \n", static_cast<int>(width),
               static_cast<int>(height), s);
        return 0;
    }

    update_datetime_moonphase_info();
    if (g_settings.sensor_refresh_pending) update_temperature_battery();
    apply_freetype_text_sizes(*layout);
    read_camera_id();
    // The readings' places depend on their lengths: after the refresh.
    apply_freetype_positions(*layout);

    if (compose_stream(s) < 0) return -1;
    if (submit_overlay_insert(s) < 0) {
        perror("IAV_IOC_SET_OVERLAY_INSERT");
        return -1;
    }
    return 1;
}

}  // namespace

int update_all_overlay() {
    if (!g_settings.running) {
        printf("Caught quit siganl, didn't insert overlay!!!\n");
        return 0;
    }
    if (boot_conditions_say_exit()) exit_from_tick();

    bool submitted = false;
    for (int s = 0; s < kStreamCount; s++) {
        if (!stream_enabled[s]) continue;
        const int result = update_stream(s);
        if (result < 0) return -1;
        if (result > 0) submitted = true;
    }
    // Once something is shown the texts only need to follow the clock.
    if (submitted && g_settings.tick_rearm_pending) {
        g_settings.tick_rearm_pending = 0;
        set_tick_timer(1, 0, 1, 0);
    }
    return 0;
}
