// SPDX-License-Identifier: MIT

#include "png_input.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// What a file that is not a PNG most likely is, from its first bytes.
const char* kind_of(const unsigned char* head, size_t n) {
    if (n >= 2 && head[0] == 'B' && head[1] == 'M') return "a BMP file";
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return "a JPEG file";
    if (n >= 4 && memcmp(head, "GIF8", 4) == 0) return "a GIF file";
    if (n == 0) return "empty";
    return "not a PNG file";
}

// Says clearly when the input cannot be opened or is no PNG at all: libpng
// would only say "Read Error" or "Not a PNG file".
bool is_png(const char* path) {
    std::unique_ptr<FILE, decltype(&fclose)> f(fopen(path, "rb"), &fclose);
    if (!f) {
        fprintf(stderr, "stampel-bmp: cannot read %s: %s\n", path, strerror(errno));
        return false;
    }
    unsigned char head[8];
    const size_t n = fread(head, 1, sizeof head, f.get());
    if (n == sizeof head && png_sig_cmp(head, 0, sizeof head) == 0) return true;
    fprintf(stderr, "stampel-bmp: cannot read %s: it is %s; the input must be a PNG picture\n", path,
            kind_of(head, n));
    return false;
}

}  // namespace

int read_png_rgba(const char* path, uint32_t max_width, RgbaImage* image) {
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!is_png(path)) return -1;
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
