// SPDX-License-Identifier: MIT
//
// stampel-bmp, run as a program: its BMP files must load in the daemon and
// show the PNG's colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/stamp.h"
#include "overlay/resources/bmp_loader.h"
#include "core/yuv.h"
#include "support/png_file.h"
#include "support/sim_root.h"

namespace {

class BmpTool : public ::testing::Test {
protected:
    // Serves the tool's output to the daemon's loader, so load_bmp("/out.bmp") reads the file
    // written at host_path("out.bmp").
    void SetUp() override { root_.use_in_process(); }

    // Options go before the two paths, the order of the usage line "[OPTION]... IN.png OUT.bmp";
    // each call overwrites out.bmp.
    ProgramResult convert(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = extra;
        args.push_back(root_.host_path("in.png"));
        args.push_back(root_.host_path("out.bmp"));
        return run_program("stampel-bmp", args);
    }
    // The RGB of palette entry `index` as the file stores it.
    Rgba file_entry(int index) const {
        std::string bytes = root_.read_file("out.bmp");
        // 54 is the 14-byte file header plus the 40-byte information header, where the palette
        // starts; each entry is 4 bytes, blue first, so entry 255 begins at 54 + 1020 = 1074, just
        // before the rows at 1078.
        const uint8_t* e = reinterpret_cast<const uint8_t*>(bytes.data()) + 54 + 4 * index;
        // The fourth byte is left out of the comparison, so it is reported as 0.
        return Rgba{e[2], e[1], e[0], 0};
    }
    // The ASSERT here only ends this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test too.
    void load_output() {
        ::testing::internal::CaptureStdout();
        int result = load_bmp("/out.bmp", &item_);
        std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << out;
    }

    TempSimRoot root_;
    BmpImage item_{};
};

TEST_F(BmpTool, OutputLoadsWithThePngColours) {
    // Fully transparent with a nonzero colour: it must still become the key index, whatever its
    // RGB.
    const Rgba clear{9, 9, 9, 0};
    // half has alpha 128, partly transparent, unlike the opaque ones.
    const Rgba red{255, 0, 0, 255}, teal{0, 128, 128, 255}, grey{77, 77, 77, 255}, half{10, 200, 30, 128};
    const std::vector<Rgba> png = {
        red,   teal, clear, grey, red,  half,
        clear, grey, teal,  red,  half, clear,
        teal,  red,  grey,  grey, teal, red,
    };
    ASSERT_NO_FATAL_FAILURE(write_png(root_.host_path("in.png"), 6, 3, png));
    ProgramResult run = convert();
    ASSERT_EQ(run.exit_status, 0) << run.err;
    ASSERT_NO_FATAL_FAILURE(load_output());
    // Width 6 becomes 8, so columns 6 and 7 hold only padding.
    ASSERT_EQ(item_.header.bmp_width, 8);  // padded to a multiple of 4
    ASSERT_EQ(item_.header.bmp_height, 3);

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
            // The loader keeps rows top first, so row r of the 8-wide data lines up with row r of
            // the 6-wide PNG.
            uint8_t index = item_.data[r * 8 + c];
            // Padding columns and alpha-0 pixels must both take the key index 255.
            if (c >= 6 || png[r * 6 + c].a == 0) {
                EXPECT_EQ(index, 255);
                continue;
            }
            // A partly transparent pixel keeps its colour, opaque.
            const Rgba& want = png[r * 6 + c];
            ASSERT_NE(index, 255);
            Rgba got = file_entry(index);
            EXPECT_EQ(got.r, want.r);
            EXPECT_EQ(got.g, want.g);
            EXPECT_EQ(got.b, want.b);
            // The loader's YCbCr palette must match rgb_to_ycbcr of the same colour, so the file
            // entry and its conversion agree.
            Ycbcr ycc = rgb_to_ycbcr(want.r, want.g, want.b);
            EXPECT_EQ(item_.palette_y[index], ycc.y);
            EXPECT_EQ(item_.palette_cb[index], ycc.cb);
            EXPECT_EQ(item_.palette_cr[index], ycc.cr);
        }
    }
    Rgba key = file_entry(255);
    EXPECT_EQ(key.r + key.g + key.b, 3 * 255);  // white unless asked otherwise

    // The key is RRGGBB hex: "00ff00" gives red 0, green 255, blue 0 in entry 255.
    ProgramResult green_key = convert({"--key", "00ff00"});
    ASSERT_EQ(green_key.exit_status, 0) << green_key.err;
    key = file_entry(255);
    EXPECT_EQ(key.r, 0);
    EXPECT_EQ(key.g, 255);
    EXPECT_EQ(key.b, 0);
}

TEST_F(BmpTool, ReducesManyColoursToNearOnes) {
    // 32 x 32 pixels with channels c*8, r*8 and (r+c)*4, 1024 colours, more than the 255 entries
    // left beside the key.
    std::vector<Rgba> png;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            png.push_back(Rgba{static_cast<uint8_t>(c * 8), static_cast<uint8_t>(r * 8),
                               static_cast<uint8_t>((r + c) * 4), 255});
    ASSERT_NO_FATAL_FAILURE(write_png(root_.host_path("in.png"), 32, 32, png));
    ProgramResult run = convert();
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("reduced from 1024"), std::string::npos) << run.out;
    ASSERT_NO_FATAL_FAILURE(load_output());

    int worst = 0;
    for (int i = 0; i < 32 * 32; ++i) {
        uint8_t index = item_.data[i];
        ASSERT_NE(index, 255) << i;  // nothing opaque turns see-through
        Rgba got = file_entry(index);
        // The largest single-channel difference between a pixel and its palette entry, over all
        // pixels.
        worst = std::max({worst, std::abs(got.r - png[i].r), std::abs(got.g - png[i].g), std::abs(got.b - png[i].b)});
    }
    // 1024 evenly spread colours in 255 boxes: each box spans a few steps of 8.
    EXPECT_LE(worst, 16);
}

// Icons written with --palette share the palette of the file it names, key
// entry included, so the daemon needs one colour table for all of them; each
// opaque pixel takes the nearest entry, see-through ones stay the key.
TEST_F(BmpTool, PaletteOptionWritesTheGivenPalette) {
    const Rgba red{250, 0, 0, 255}, blue{0, 0, 250, 255}, clear{0, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(write_png(root_.host_path("in.png"), 4, 1, {red, blue, clear, red}));
    // The first file is written with a green key, so a shared palette must carry that key, not the
    // white default.
    ASSERT_EQ(convert({"--key", "00ff00"}).exit_status, 0);
    const std::string from = root_.read_file("out.bmp");
    // Copied aside because the next convert overwrites out.bmp.
    root_.write_file("from.bmp", from);

    // Each is a few steps from red or blue in the first palette, so the nearest entry is that
    // colour.
    const Rgba near_red{240, 10, 5, 255}, near_blue{3, 0, 230, 255};
    ASSERT_NO_FATAL_FAILURE(write_png(root_.host_path("in.png"), 4, 1, {near_blue, clear, near_red, near_red}));
    ProgramResult run = convert({"--palette", root_.host_path("from.bmp")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string out = root_.read_file("out.bmp");
    // Bytes 54 to 1077, the whole palette, must equal the named file's.
    EXPECT_EQ(out.compare(54, 1024, from, 54, 1024), 0);
    ASSERT_NO_FATAL_FAILURE(load_output());
    const Rgba want[] = {blue, clear, red, red};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const uint8_t index = item_.data[c];
        if (want[c].a == 0) {
            EXPECT_EQ(index, 255);
            continue;
        }
        Rgba got = file_entry(index);
        EXPECT_EQ(got.r, want[c].r);
        EXPECT_EQ(got.b, want[c].b);
    }

    // Starts with the BM signature but is far too short to hold a palette.
    root_.write_file("from.bmp", "BM not a picture");
    run = convert({"--palette", root_.host_path("from.bmp")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("is not an 8-bit BMP with a full palette"), std::string::npos) << run.err;
}

TEST_F(BmpTool, RefusesWhatTheDaemonCannotLoad) {
    struct Case {
        // Width 0 leaves in.png absent, for the missing-file case.
        uint32_t width;      // 0: no input file
        std::vector<std::string> args;
        int status;
        const char* err;     // part of what stderr says
    };
    const Case cases[] = {
        {1025, {}, 1, " is 1025 pixels wide; the daemon loads at most 1024"},
        {1021, {}, 0, ""},  // pads to exactly 1024
        {0, {}, 1, "in.png: No such file or directory\n"},
        {4, {"--key", "red"}, 2, "stampel-bmp: --key wants six hex digits, not red\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Both removed so that whether out.bmp exists reflects only this case.
        root_.remove("in.png");
        root_.remove("out.bmp");
        if (c.width) {
            ASSERT_NO_FATAL_FAILURE(
                write_png(root_.host_path("in.png"), c.width, 2, std::vector<Rgba>(c.width * 2, Rgba{1, 2, 3, 255})));
        }
        ProgramResult run = convert(c.args);
        EXPECT_EQ(run.exit_status, c.status);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(root_.exists("out.bmp"), c.status == 0);
    }

    // Inputs that are no PNG at all are named for what they are.
    struct NotPng {
        std::string bytes;
        std::string err;  // after "in.png"
    };
    // A BMP header start, a JPEG start, no bytes, and a PNG signature cut after six bytes.
    const NotPng not_png[] = {
        {"BM\x36\x04\0\0", "in.png: it is a BMP file; the input must be a PNG picture\n"},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF", "in.png: it is a JPEG file; the input must be a PNG picture\n"},
        {"", "in.png: it is empty; the input must be a PNG picture\n"},
        {"\x89PNG\r\n", "in.png: it is not a PNG file; the input must be a PNG picture\n"},  // cut short
    };
    for (const NotPng& c : not_png) {
        SCOPED_TRACE(c.err);
        root_.write_file("in.png", c.bytes);
        ProgramResult run = convert({});
        EXPECT_EQ(run.exit_status, 1);
        // substr(6) drops the leading "in.png", since the tool prints the full host path instead.
        EXPECT_EQ(run.err, "stampel-bmp: cannot read " + root_.host_path("in.png") + c.err.substr(6)) << run.err;
        EXPECT_FALSE(root_.exists("out.bmp"));
    }

    ProgramResult no_args = run_program("stampel-bmp", {});
    // Usage errors exit 2, as the bad --key does, while unreadable inputs and refused sizes exit
    // 1.
    EXPECT_EQ(no_args.exit_status, 2);
    EXPECT_NE(no_args.err.find("Usage: stampel-bmp [OPTION]... IN.png OUT.bmp\n"), std::string::npos) << no_args.err;
}

}  // namespace
