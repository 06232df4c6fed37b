// SPDX-License-Identifier: MIT

#include "overlay/bmp_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "overlay/bmp_fixture.h"
#include "support/sim_root.h"

namespace {

class BmpLoader : public ::testing::Test {
protected:
    void SetUp() override {
        root_.use_in_process();
        item_ = BmpImage{};
    }

    // Writes the fixture under the root and loads it; the captured output
    // goes to `out`.
    int load(const BmpFixture& bmp, std::string* out = nullptr) {
        root_.write_file("res/icon.bmp", bmp.bytes());
        return load_path("/res/icon.bmp", out);
    }
    int load_path(const char* path, std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        int result = load_bmp(path, &item_);
        std::string printed = ::testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return result;
    }
    std::vector<uint8_t> loaded_rows() const {
        return item_.data;
    }

    TempSimRoot root_;
    BmpImage item_;
};

TEST_F(BmpLoader, LoadsExactLayoutWithTopRowFirst) {
    BmpFixture bmp;
    bmp.width = 40;
    bmp.height = 30;
    bmp.fill_pattern();
    std::string out;
    ASSERT_EQ(load(bmp, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(item_.loaded, 1);
    EXPECT_EQ(item_.header.file_type, 0x4D42);
    EXPECT_EQ(item_.header.file_size, 2278u);
    EXPECT_EQ(item_.header.data_start, 1078u);
    EXPECT_EQ(item_.header.info_size, 40u);
    EXPECT_EQ(item_.header.bmp_width, 40);
    EXPECT_EQ(item_.header.bmp_height, 30);
    EXPECT_EQ(item_.header.bit_count, 8);
    ASSERT_EQ(item_.data_size, 1200);
    // The file's first row is the bottom of the picture: it ends up last.
    EXPECT_EQ(loaded_rows(), bmp.rows_top_first);
}

TEST_F(BmpLoader, RowOrderForOddAndSingleRowHeights) {
    struct Case { int32_t width; int32_t height; };
    // Height 1 needs no swap; an odd height keeps its middle row; the widest
    // and the tallest accepted pictures.
    const Case cases[] = {{4, 1}, {8, 2}, {8, 3}, {12, 7}, {1024, 2}, {4, 1872}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        item_ = BmpImage{};
        BmpFixture bmp;
        bmp.width = c.width;
        bmp.height = c.height;
        bmp.fill_pattern();
        ASSERT_EQ(load(bmp), 0);
        EXPECT_EQ(loaded_rows(), bmp.rows_top_first);
    }
}

TEST_F(BmpLoader, ConvertsPaletteToStudioRangeYcbcr) {
    BmpFixture bmp;
    bmp.set_entry(0, 255, 255, 255, 0x5A);
    bmp.set_entry(1, 0, 0, 0);
    bmp.set_entry(2, 255, 0, 0);
    bmp.set_entry(3, 0, 255, 0);
    bmp.set_entry(4, 0, 0, 255);
    ASSERT_EQ(load(bmp), 0);
    struct Case { int entry; int y; int cb; int cr; };
    // Cr of white lands just below 128 in single precision and truncates to 127.
    const Case cases[] = {{0, 235, 128, 127}, {1, 16, 128, 128}, {2, 81, 90, 239},
                          {3, 144, 53, 34}, {4, 40, 239, 109}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(item_.palette_y[c.entry], c.y);
        EXPECT_EQ(item_.palette_cb[c.entry], c.cb);
        EXPECT_EQ(item_.palette_cr[c.entry], c.cr);
    }
    EXPECT_EQ(item_.palette_alpha[0], 0x5A);
    EXPECT_EQ(item_.palette_alpha[1], 0);
}

TEST_F(BmpLoader, RefusesFilesOutsideTheAcceptedLayout) {
    struct Case {
        const char* name;
        void (*change)(BmpFixture&);
        const char* out;
    };
    const Case cases[] = {
        {"declared two bytes longer", [](BmpFixture& b) { b.declared_size_delta = 2; },
         "Read file lenght not match, read_len:2278 file_size:2280\n"},
        {"rows padded to 32 bytes", [](BmpFixture& b) { b.width = 30; b.row_padding = 2; },
         "Read file lenght not match, read_len:1978 file_size:2038\n"},
        {"not a BMP signature", [](BmpFixture& b) { b.signature[0] = 'P'; b.signature[1] = 'K'; },
         "Not bmp file:/res/icon.bmp!\n"},
        {"4 bits per pixel", [](BmpFixture& b) { b.bit_count = 4; }, "Only support 8bit bmp!!!\n"},
        {"24 bits per pixel", [](BmpFixture& b) { b.bit_count = 24; }, "Only support 8bit bmp!!!\n"},
        {"wider than the row swap buffer", [](BmpFixture& b) { b.width = 1028; b.height = 2; },
         "Bmp /res/icon.bmp is 1028 pixels wide, more than the 1024 supported\n"},
        {"width 0", [](BmpFixture& b) { b.width = 0; },
         "Bmp /res/icon.bmp has no pixels: width 0 height 30\n"},
        {"negative height", [](BmpFixture& b) { b.height = -30; },
         "Bmp /res/icon.bmp has no pixels: width 40 height -30\n"},
        // Refused before anything is allocated, whatever the row count: a
        // single sparse row of 600 MB was once loaded and kept.
        {"one row wider than 1024", [](BmpFixture& b) { b.width = 600000000; b.height = 1; b.truncate_to = 2000; },
         "Bmp /res/icon.bmp is 600000000 pixels wide, more than the 1024 supported\n"},
        {"taller than the tallest stream", [](BmpFixture& b) { b.width = 4; b.height = 1876; b.truncate_to = 2000; },
         "Bmp /res/icon.bmp is 1876 pixels high, more than the 1872 supported\n"},
        {"block past 32 bits", [](BmpFixture& b) { b.bit_count = 32768; b.width = 1024; b.height = 1024; b.truncate_to = 2000; },
         "Bmp /res/icon.bmp is too large: 1024x1024 pixels\n"},
        // The header declares the short length, so only the read lengths tell.
        {"rows end early", [](BmpFixture& b) { b.truncate_to = 1678; b.declared_size_delta = -600; },
         "Bmp /res/icon.bmp ends early: 1678 bytes where 2278 are needed\n"},
        {"header cut short", [](BmpFixture& b) { b.truncate_to = 20; },
         "Bmp /res/icon.bmp ends early: 20 bytes where 1078 are needed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFixture bmp;
        bmp.width = 40;
        bmp.height = 30;
        bmp.fill_pattern();
        c.change(bmp);
        std::string out;
        EXPECT_EQ(load(bmp, &out), -1);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(item_.loaded, 0);
        EXPECT_TRUE(item_.data.empty());
    }
}

TEST_F(BmpLoader, MissingFileIsNamed) {
    std::string out;
    EXPECT_EQ(load_path("/res/none.bmp", &out), -1);
    EXPECT_EQ(out, "Cann't open the file /res/none.bmp\n");
    EXPECT_EQ(load_path("", &out), -1);
    EXPECT_EQ(out, "Cann't open the file \n");
    EXPECT_EQ(item_.loaded, 0);
}

TEST_F(BmpLoader, FailedLoadKeepsTheLoadedPicture) {
    BmpFixture good;
    good.fill_pattern();
    ASSERT_EQ(load(good), 0);
    const uint8_t* data = item_.data.data();

    BmpFixture bad = good;
    bad.declared_size_delta = 1;
    EXPECT_EQ(load(bad), -1);
    EXPECT_EQ(item_.loaded, 1);
    EXPECT_EQ(item_.data.data(), data);
    EXPECT_EQ(loaded_rows(), good.rows_top_first);
}

}  // namespace
