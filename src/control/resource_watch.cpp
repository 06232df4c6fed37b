// SPDX-License-Identifier: MIT

#include "control/resource_watch.h"

#include "overlay/buffer/area_memory.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/freetype/font_in_force.h"
#include "overlay/resources/folder_watch.h"
#include "overlay/resources/image_store.h"

void notice_changed_resources() {
    // Nothing happened in the watched folders: every stamp is as it was.
    if (!watched_files_may_have_changed()) return;
    check_stored_images();
    const bool glyphs_changed = check_glyph_set_files();
    const bool font_changed = check_font_file();
    if (glyphs_changed || font_changed) forget_every_text();
}
