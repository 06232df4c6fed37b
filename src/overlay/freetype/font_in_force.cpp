// SPDX-License-Identifier: MIT

#include "overlay/freetype/font_in_force.h"

#include <cstdio>
#include <cstring>

#include "core/stamp.h"
#include "overlay/resources/file_stamp.h"
#include "overlay/resources/folder_watch.h"
#include "overlay/resources/refused_files.h"
#include "platform/platform.h"
#include "text2bitmap.h"

namespace {

// A font path and size as the library takes them.
struct FontChoice {
    char path[sizeof FontAttribute::font_path];  // where the platform keeps the file
    uint32_t pixel_size;
    uint8_t outline_width;
};

bool same_font(const FontChoice& a, const FontChoice& b) {
    return a.pixel_size == b.pixel_size && a.outline_width == b.outline_width &&
           strncmp(a.path, b.path, sizeof a.path) == 0;
}

FontChoice font_in_force{};
// The path as the texts name it, before the platform placed it.
char font_in_force_asked[sizeof FontAttribute::font_path];
bool font_chosen = false;
// The font file as it was when it was put in force.
FileStamp font_in_force_stamp{};

// The library's stroke radius is pixel_size x strength / 64 pixels: the
// strength that gives at least the configured outline width.
int32_t outline_strength(uint32_t pixel_size, uint8_t outline_width) {
    if (outline_width == 0 || pixel_size == 0) return 0;
    return static_cast<int32_t>((outline_width * 64u + pixel_size - 1) / pixel_size);
}

}  // namespace

int text_set_font(const char* font_path, uint32_t pixel_size, uint8_t outline_width) {
    if (pixel_size == 0) pixel_size = kDefaultPixelSize;
    // The same path and size as the font in force: nothing to resolve or set.
    if (font_chosen && font_in_force.pixel_size == pixel_size && font_in_force.outline_width == outline_width &&
        strncmp(font_in_force_asked, font_path, sizeof font_in_force_asked) == 0)
        return 0;
    FontChoice want{};
    char asked[sizeof font_in_force_asked];
    snprintf(asked, sizeof asked, "%s", font_path);
    // Another size of the font in force (each stream renders at its own):
    // the file is the one in force, where the platform keeps it, as it was
    // stamped (a change of it is looked for once a pass, check_font_file).
    const bool file_in_force = font_chosen && strncmp(font_in_force_asked, asked, sizeof asked) == 0;
    if (file_in_force) {
        memcpy(want.path, font_in_force.path, sizeof want.path);
    } else {
        // FreeType opens the file itself: hand it the path where the
        // platform keeps the camera's files. A path too long for the field
        // is cut, and the library then reports the file it cannot open.
        platform_file_path(asked, want.path, sizeof want.path);
    }
    want.pixel_size = pixel_size;
    want.outline_width = outline_width;
    if (font_chosen && same_font(font_in_force, want)) return 0;
    if (!file_in_force && refused_and_unchanged(asked)) return kFontRefusedBefore;

    FontAttribute attr{};
    memcpy(attr.font_path, want.path, sizeof attr.font_path);
    attr.pixel_size = want.pixel_size;
    attr.outline_strength = outline_strength(want.pixel_size, outline_width);
    // Stamped before the library reads it: a file that changes meanwhile is
    // read again.
    const FileStamp stamp = file_in_force ? font_in_force_stamp : watched_stamp_of_host_path(want.path);
    if (text2bitmap_set_font_attribute(&attr) < 0) {
        // At any size: a missing font too is said once, until it appears.
        remember_refused(asked, true);
        font_chosen = false;  // whatever the library holds now, it is not a font we asked for
        return -1;
    }
    forget_refused(asked);
    if (!font_chosen || strncmp(font_in_force.path, want.path, sizeof want.path) != 0) font_in_force_stamp = stamp;
    font_in_force = want;
    memcpy(font_in_force_asked, asked, sizeof font_in_force_asked);
    font_chosen = true;
    return 0;
}

bool check_font_file() {
    if (!font_chosen || !watched_file_may_have_changed(font_in_force.path) ||
        same_stamp(font_in_force_stamp, watched_stamp_of_host_path(font_in_force.path)))
        return false;
    // The library keeps the face it opened: start it afresh so that the file
    // is opened and read again, its cached glyphs gone with it.
    text2bitmap_lib_deinit();
    text2bitmap_lib_init(&kTextPixels);
    font_in_force = FontChoice{};
    font_chosen = false;
    return true;
}

void font_in_force_reset() {
    font_in_force = FontChoice{};
    font_chosen = false;
    font_in_force_stamp = FileStamp{};
}
