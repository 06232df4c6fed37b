// SPDX-License-Identifier: MIT

#include "control/resources.h"

#include <cstdio>

#include "overlay/pictures/bitmap_area.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/freetype/font_in_force.h"
#include "text2bitmap.h"

// Frees every loaded bitmap and glyph set, stops the text library, then resets the font in force,
// printing nothing.
void release_resources_silently() {
    release_all_bitmaps();
    release_font_resources();
    text2bitmap_lib_deinit();
    font_in_force_reset();
}

// The line is printed first, then the same release as the silent version.
void release_all_resources() {
    printf("stampel_cpio_free_resource\n");
    release_resources_silently();
}
