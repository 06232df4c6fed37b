#include "control/update_tick.h"

#include <cstdio>

#include "control/fastosd_update.h"
#include "control/freetype_update.h"
#include "core/settings.h"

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
