// SPDX-License-Identifier: MIT
//
// Starting and stopping the library, the current face and its attributes,
// and the version record.
#include <cstdio>
#include <cstring>

#include "text2bitmap_internal.h"

Text2BitmapState g_text2bitmap;

namespace {

const Text2BitmapVersion kVersion = {1, 0, 0, 0x20130924, "OSD text-to-bitmap Library"};

const PixelValues kDefaultPixels = {0x00, 0xFF, 0x01, 0x00};

// The largest outline or bold strength at any pixel size: its radius,
// pixel_size * strength / 64 pixels, is then the pixel size itself.
constexpr int64_t kMaxEffectStrength = 64;
// The largest pixel size taken. A line of text is 1.5 times the size and the
// tallest stream has 1872 rows, so a larger size has no use; and the time a
// glyph takes grows with the square of its size (20000 pixels with the
// widest outline took 94 s and 3.9 GB for one character). At 1024 a glyph
// with the widest outline stays within about 3072 x 3072 bytes.
constexpr uint32_t kMaxPixelSize = 1024;

// Copies a font path of a caller's record, reading at most its 128 bytes: a
// path without a NUL inside the record is cut to 127 characters.
void copy_font_path(char (&dst)[128], const char (&src)[128]) {
    size_t len = strnlen(src, sizeof src - 1);
    memset(dst, 0, sizeof dst);
    memcpy(dst, src, len);
}

// Refuses, with one line, a pixel size past kMaxPixelSize, and an outline or
// bold strength whose radius would
// exceed the pixel size: the time and memory that stroking and emboldening
// take grow with the square of the radius (a strength of 8192 at 255 pixels
// took seconds and gigabytes for one character).
bool effects_within_bounds(const FontAttribute& attr) {
    if (attr.pixel_size > kMaxPixelSize) {
        printf("Error! The pixel size %u is out of range [0, %u].\n", static_cast<unsigned>(attr.pixel_size),
               static_cast<unsigned>(kMaxPixelSize));
        return false;
    }
    struct Effect {
        const char* name;
        int32_t strength;
    };
    const Effect effects[] = {{"outline", attr.outline_strength},
                              {"vertical bold", attr.bold_vertical},
                              {"horizontal bold", attr.bold_horizontal}};
    const int64_t size = attr.pixel_size;
    for (const Effect& e : effects) {
        int64_t strength = e.strength < 0 ? -static_cast<int64_t>(e.strength) : e.strength;
        if (size * strength > size * kMaxEffectStrength) {
            printf("Error! The %s strength %d is out of range [-64, 64]: its radius would exceed the "
                   "pixel size %u.\n",
                   e.name, static_cast<int>(e.strength), static_cast<unsigned>(attr.pixel_size));
            return false;
        }
    }
    return true;
}

}  // namespace

int text2bitmap_lib_init(const PixelValues* pixels) {
    Text2BitmapState& s = g_text2bitmap;
    if (s.initialised == 1) {
        printf("text2bitmap_lib_init has been called.\n");
        return 0;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        printf("An error occurred during library initilization!\n");
        return -1;
    }
    s.library = library;
    s.pixels = pixels != nullptr ? *pixels : kDefaultPixels;
    s.initialised = 1;
    return 0;
}

int text2bitmap_lib_deinit(void) {
    Text2BitmapState& s = g_text2bitmap;
    if (s.initialised != 1) return 0;
    // A face whose pixel size was refused is open without font_set; it is
    // closed here as well, so no face (nor glyph cached from it) outlives the
    // library.
    if (s.face != nullptr) close_face();
    glyph_cache_clear();
    s.face = nullptr;
    s.font_set = 0;
    FT_Done_FreeType(s.library);
    s.library = nullptr;
    s.initialised = 0;
    return 0;
}

int text2bitmap_set_font_attribute(const FontAttribute* attr) {
    Text2BitmapState& s = g_text2bitmap;
    if (attr == nullptr) {
        printf("[text2bitmap_set_font_attribute] NULL pointer !\n");
        return -1;
    }
    if (!effects_within_bounds(*attr)) return -1;

    char path[128];
    copy_font_path(path, attr->font_path);
    if (s.face != nullptr && strcmp(path, s.face_path) == 0) {
        // The same file again (also one left by a refused pixel size): the
        // open face is kept, upright as a newly opened one.
        s.font_set = 0;
        reset_face_transform();
    } else {
        // Another file replaces the open face.
        if (s.face != nullptr) {
            if (close_face() != 0) {
                printf("Error! Destroy old attribute failed.\n");
                return -1;
            }
            s.font_set = 0;
        }
        FT_Error err = open_face(path);
        if (err != 0) {
            if (err == FT_Err_Unknown_File_Format) {
                printf("Error! The font format in %s is unsupported.", path);
            } else {
                printf("Error %d! The font file %s could not be opened or read, or it is broken.\n",
                       err, path);
            }
            return -1;
        }
    }

    // `path` is terminated and zero-filled past its end: copied whole.
    memcpy(s.font.font_path, path, sizeof s.font.font_path);
    s.font.pixel_size = attr->pixel_size;
    s.font.outline_strength = attr->outline_strength;
    s.font.bold_vertical = attr->bold_vertical;
    s.font.bold_horizontal = attr->bold_horizontal;
    s.font.italic_percent = attr->italic_percent;
    s.font.monochrome = attr->monochrome;

    if (use_pixel_size(attr->pixel_size) != 0) {
        printf("Error! Set font size to pixel %d*%d failed.\n", static_cast<int>(attr->pixel_size),
               static_cast<int>(attr->pixel_size));
        return -1;
    }
    s.font_set = 1;
    return 0;
}

int text2bitmap_get_font_attribute(FontAttribute* attr) {
    const Text2BitmapState& s = g_text2bitmap;
    if (attr == nullptr) {
        printf("[text2bitmap_get_font_attribute] NULL pointer !\n");
        return -1;
    }
    if (s.font_set == 0) {
        printf("None font attribute is set.\n");
        return 0;
    }
    copy_font_path(attr->font_path, s.font.font_path);
    attr->pixel_size = s.font.pixel_size;
    attr->outline_strength = s.font.outline_strength;
    attr->bold_vertical = s.font.bold_vertical;
    attr->bold_horizontal = s.font.bold_horizontal;
    attr->italic_percent = s.font.italic_percent;
    attr->monochrome = s.font.monochrome;
    return 0;
}

int text2bitmap_get_version(Text2BitmapVersion* version) {
    if (version != nullptr) *version = kVersion;
    return 0;
}
