// SPDX-License-Identifier: MIT

#include "png_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>

namespace {

// libpng reports errors by long jump; everything it touches is a plain
// pointer owned outside the jump's reach.
bool write_rows(FILE* out, const Frame& frame) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // If libpng fails in any later call, it jumps back here with a nonzero value. The structs are
    // then destroyed and the caller gets false instead of a half-written image.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < frame.height; ++y)
        png_write_row(png, &frame.rgb[size_t(y) * frame.width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int write_png(const std::string& path, const Frame& frame) {
    // The deleter closes the file on each early return below.
    std::unique_ptr<FILE, decltype(&fclose)> out(fopen(path.c_str(), "wb"), &fclose);
    if (!out) {
        fprintf(stderr, "stampel-snapshot: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    // fflush brings out write errors that stdio still holds in its buffer after libpng returns.
    if (!write_rows(out.get(), frame) || fflush(out.get()) != 0) {
        fprintf(stderr, "stampel-snapshot: cannot write %s: PNG encoding failed\n", path.c_str());
        return -1;
    }
    // release() hands the FILE to this explicit fclose so its result can be checked, and the
    // deleter no longer closes it.
    if (fclose(out.release()) != 0) {
        fprintf(stderr, "stampel-snapshot: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    return 0;
}
