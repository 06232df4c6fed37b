// SPDX-License-Identifier: MIT

#include "control/resources.h"

#include <cstdio>

#include "overlay/pictures/bitmap_area.h"
#include "overlay/fastosd/glyph_sets.h"
#include "text2bitmap.h"

void release_all_resources() {
    printf("stampel_cpio_free_resource\n");
    release_all_bitmaps();
    release_font_resources();
    text2bitmap_lib_deinit();
}
