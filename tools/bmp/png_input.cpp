// SPDX-License-Identifier: MIT

#include "png_input.h"

#include <png.h>

#include <cstdio>
#include <cstring>

int read_png_rgba(const char* path, uint32_t max_width, RgbaImage* image) {
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) {
        fprintf(stderr, "stampel-bmp: cannot read %s: %s\n", path, png.message);
        return -1;
    }
    const uint64_t padded = (static_cast<uint64_t>(png.width) + 3) & ~static_cast<uint64_t>(3);
    if (padded > max_width) {
        fprintf(stderr,
                "stampel-bmp: %s is %u pixels wide; the daemon loads at most %u (after padding to a "
                "multiple of 4)\n",
                path, png.width, max_width);
        png_image_free(&png);
        return -1;
    }
    png.format = PNG_FORMAT_RGBA;
    image->width = png.width;
    image->height = png.height;
    image->pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
        fprintf(stderr, "stampel-bmp: cannot decode %s: %s\n", path, png.message);
        png_image_free(&png);
        return -1;
    }
    return 0;
}
