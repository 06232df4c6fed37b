// SPDX-License-Identifier: MIT
//
// Shared helpers for the text-to-bitmap tests: the DejaVu fonts Debian
// installs, a library that is stopped around every test, captured standard
// output and blocks with guard bands.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "text2bitmap.h"
#include "text2bitmap_internal.h"

inline std::string dejavu_path(const char* file) {
    return std::string("/usr/share/fonts/truetype/dejavu/") + file;
}

inline bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline FontAttribute font_attributes(const std::string& path, uint32_t pixel_size) {
    FontAttribute a;
    memset(&a, 0, sizeof a);
    snprintf(a.font_path, sizeof a.font_path, "%s", path.c_str());
    a.pixel_size = pixel_size;
    return a;
}

// Everything `f` prints on standard output.
template <typename F>
std::string stdout_of(F f) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

inline std::vector<uint32_t> codes_of(const char* ascii) {
    return std::vector<uint32_t>(ascii, ascii + strlen(ascii));
}

// Every test starts and ends with the library stopped, no allocation limit
// and the glyph cache on.
class TextRenderTest : public testing::Test {
protected:
    void SetUp() override {
        text2bitmap_lib_deinit();
        span_nodes_fail_after(-1);
        glyph_cache_enable(true);
        sans_ = dejavu_path("DejaVuSans.ttf");
        ASSERT_TRUE(file_exists(sans_))
            << sans_ << " is missing: install Debian's fonts-dejavu-core package";
    }
    void TearDown() override {
        text2bitmap_lib_deinit();
        span_nodes_fail_after(-1);
        glyph_cache_enable(true);
    }

    // Starts the library with these pixel values and opens DejaVu Sans.
    void open_sans(FontAttribute attr, const PixelValues* pixels = nullptr) {
        ASSERT_EQ(text2bitmap_lib_init(pixels), 0);
        snprintf(attr.font_path, sizeof attr.font_path, "%s", sans_.c_str());
        ASSERT_EQ(text2bitmap_set_font_attribute(&attr), 0);
    }
    void open_sans(uint32_t pixel_size, const PixelValues* pixels = nullptr) {
        open_sans(font_attributes(sans_, pixel_size), pixels);
    }

    std::string sans_;
};

// A caller's block with guard bytes before and after it, so that a write
// outside the block is seen.
class GuardedBlock {
public:
    static constexpr size_t kGuard = 256;
    static constexpr uint8_t kGuardByte = 0xA5;

    GuardedBlock(int32_t pitch, uint32_t rows, uint8_t fill)
        : pitch_(pitch), rows_(rows),
          bytes_(kGuard * 2 + static_cast<size_t>(pitch) * rows, kGuardByte) {
        memset(data(), fill, static_cast<size_t>(pitch) * rows);
    }

    uint8_t* data() { return bytes_.data() + kGuard; }
    int32_t pitch() const { return pitch_; }
    uint32_t rows() const { return rows_; }
    uint8_t at(int row, int col) const { return bytes_[kGuard + static_cast<size_t>(row) * pitch_ + col]; }
    // The block and its guard bands.
    const std::vector<uint8_t>& all_bytes() const { return bytes_; }

    bool guards_intact() const {
        for (size_t i = 0; i < kGuard; ++i) {
            if (bytes_[i] != kGuardByte || bytes_[bytes_.size() - 1 - i] != kGuardByte) return false;
        }
        return true;
    }

    // Converts one character at the pen position into this block.
    int convert(int32_t code, int32_t x_offset, BitmapInfo* info) {
        return text2bitmap_convert_character(code, data(), rows_, pitch_, x_offset, info);
    }

    // Number of pixels that differ from `fill`.
    int count_not(uint8_t fill) const {
        int n = 0;
        for (uint32_t r = 0; r < rows_; ++r)
            for (int c = 0; c < pitch_; ++c) n += at(r, c) != fill;
        return n;
    }

private:
    int32_t pitch_;
    uint32_t rows_;
    std::vector<uint8_t> bytes_;
};

// A string mask that releases its text.
struct OwnedMask {
    StringMask m;
    explicit OwnedMask(uint16_t spacing = 0) {
        memset(&m, 0, sizeof m);
        m.spacing = spacing;
    }
    ~OwnedMask() { free(m.data); }
    OwnedMask(const OwnedMask&) = delete;
    OwnedMask& operator=(const OwnedMask&) = delete;

    char at(int row, int col) const { return m.data[row * m.width + col]; }
};
