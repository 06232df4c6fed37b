#include "control/resources.h"

#include <cstdio>
#include <initializer_list>

#include "core/settings.h"
#include "overlay/bitmap_area.h"
#include "overlay/glyph_sets.h"
#include "text2bitmap.h"

void release_all_resources() {
    printf("stampel_cpio_free_resource\n");
    // Items 1 and 2 are the background boxes: they own no pixel data.
    for (int slot : {kBmpLogo, kBmpBattery, kBmpMoon, kBmpIcon02, kBmpIcon01})
        release_bitmap_item(&g_settings.bmp_items[slot]);
    release_font_resources();
    text2bitmap_lib_deinit();
}
