// SPDX-License-Identifier: MIT

#include "png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

void write_png(const std::string& path, uint32_t width, uint32_t height, const std::vector<Rgba>& pixels) {
    png_image png;
    // The simplified API needs the struct zeroed. Row stride 0 means rows packed at width * 4
    // bytes. ASSERT_NE returns from this function only.
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr), 0) << png.message;
}
