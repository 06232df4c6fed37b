// SPDX-License-Identifier: MIT
//
// stampel-bmp's handling of artwork: the alpha threshold and the matte on a
// small picture, and the warning for a picture larger than its item's place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/daemon_state.h"
#include "core/stamp.h"
#include "overlay/fastosd/fastosd_layout.h"
#include "support/png_file.h"
#include "support/sim_root.h"

namespace {

// The RGB each pixel of an 8-bit BMP shows, top row first; the key index
// 255 reads as nothing (all 0 but marked see-through).
struct Shown {
    bool see_through;
    uint8_t r, g, b;
};

std::vector<Shown> read_bmp(const std::string& bytes, int width, int height) {
    std::vector<Shown> shown;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (int row = 0; row < height; ++row) {
        const uint8_t* line = p + 1078 + static_cast<size_t>(height - 1 - row) * width;
        for (int c = 0; c < width; ++c) {
            const uint8_t* e = p + 54 + 4 * line[c];
            shown.push_back(Shown{line[c] == 255, e[2], e[1], e[0]});
        }
    }
    return shown;
}

TEST(BmpArtwork, AlphaThresholdAndMatteDecideWhatShows) {
    TempSimRoot dir;
    // Alphas 0, 60, 127, 128 | 200, 255, 60, 128: a soft shadow, partly
    // transparent edges and opaque body pixels.
    const std::vector<Rgba> png = {
        {9, 9, 9, 0},       {0, 0, 0, 60},       {30, 30, 30, 127}, {200, 100, 0, 128},
        {255, 255, 255, 200}, {0, 128, 255, 255}, {5, 6, 7, 60},     {200, 100, 0, 128},
    };
    ASSERT_NO_FATAL_FAILURE(write_png(dir.host_path("in.png"), 4, 2, png));
    struct Case {
        std::vector<std::string> options;  // after the operands: options go anywhere
        std::vector<Shown> want;
    };
    const Shown key{true, 0, 0, 0};
    const Case cases[] = {
        // Default: below alpha 128 is see-through, the rest keeps its colour.
        {{}, {key, key, key, {false, 200, 100, 0}, {false, 255, 255, 255}, {false, 0, 128, 255}, key,
              {false, 200, 100, 0}}},
        // Threshold 60 keeps the shadow, opaque, in its own colour.
        {{"--alpha-threshold", "60"},
         {key, {false, 0, 0, 0}, {false, 30, 30, 30}, {false, 200, 100, 0}, {false, 255, 255, 255},
          {false, 0, 128, 255}, {false, 5, 6, 7}, {false, 200, 100, 0}}},
        // A black matte darkens the partly transparent pixels that stay by
        // their alpha; opaque ones keep their colour.
        {{"-m", "000000"}, {key, key, key, {false, 100, 50, 0}, {false, 200, 200, 200}, {false, 0, 128, 255}, key,
                            {false, 100, 50, 0}}},
        {{"--matte", "0000FF", "-a", "1"},
         {key, {false, 0, 0, 195}, {false, 15, 15, 143}, {false, 100, 50, 127}, {false, 200, 200, 255},
          {false, 0, 128, 255}, {false, 1, 1, 197}, {false, 100, 50, 127}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = {dir.host_path("in.png"), dir.host_path("out.bmp")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ProgramResult run = run_program("stampel-bmp", args);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const std::vector<Shown> got = read_bmp(dir.read_file("out.bmp"), 4, 2);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].see_through, c.want[i].see_through);
            if (got[i].see_through || c.want[i].see_through) continue;
            EXPECT_EQ(got[i].r, c.want[i].r);
            EXPECT_EQ(got[i].g, c.want[i].g);
            EXPECT_EQ(got[i].b, c.want[i].b);
        }
    }
    ProgramResult zero = run_program("stampel-bmp", {"-a", "0", dir.host_path("in.png"), dir.host_path("x.bmp")});
    EXPECT_EQ(zero.exit_status, 2);
    EXPECT_NE(zero.err.find("--alpha-threshold wants a number from 1 to 255, not 0"), std::string::npos) << zero.err;
    EXPECT_FALSE(dir.exists("x.bmp"));
}

TEST(BmpArtwork, WarnsWhenAPictureExceedsItsPlace) {
    TempSimRoot dir;
    dir.write_file("tree/osd_res_8bit_1280_720/moon/.keep", "");
    struct Case {
        int width, height;
        std::vector<std::string> options;
        std::string out;                     // relative to the scratch folder
        std::vector<std::string> warnings;   // what each line of stderr holds after "OUT covers "
    };
    const Case cases[] = {
        // The moon at 1080p has 76 x 44 pixels: from x 1340 to the Fahrenheit
        // reading at 1416, from y 1036 to the bar's bottom at 1080.
        {76, 44, {"--item", "moon", "--resolution", "1920x1080"}, "moon.bmp", {}},
        {77, 45, {"--item", "moon", "--resolution", "1920x1080"}, "moon.bmp",
         {"80x45 pixels, larger than the place of the moon icon at 1920x1080 (76x44): 4 pixels too wide and "
          "1 pixel too tall"}},
        // Item and resolution from the path in a resource tree.
        {36, 24, {}, "tree/osd_res_8bit_1280_720/moon/moon07-8bit.bmp",
         {"36x24 pixels, larger than the place of the moon icon at 1280x720 (32x24): 4 pixels too wide"}},
        // The two unit icons have places of their own.
        {48, 24, {"-i", "unit-c", "-r", "1280x720"}, "unit.bmp", {}},
        {48, 24, {"-i", "unit-f", "-r", "1280x720"}, "unit.bmp",
         {"48x24 pixels, larger than the place of the Fahrenheit unit icon (temp_hum/02) at 1280x720 (32x24): "
          "16 pixels too wide"}},
        // A 256 x 256 logo, without a resolution: every resolution is checked.
        {256, 256, {"--item", "logo"}, "logo.bmp",
         {"256x256 pixels, larger than the place of the logo at 1920x1080 (384x104): 152 pixels too tall",
          "256x256 pixels, larger than the place of the logo at 1280x720 (256x68): 188 pixels too tall",
          "256x256 pixels, larger than the place of the logo at 848x480 (168x44): 88 pixels too wide and 212 "
          "pixels too tall",
          "256x256 pixels, larger than the place of the logo at 2496x1872 (480x128): 128 pixels too tall"}},
        // A logo wider than 200 pixels sits on a black box 32-aligned wide.
        {164, 44, {"--item", "logo", "-r", "848x480"}, "logo.bmp", {}},
        {204, 44, {"--item", "logo", "-r", "848x480"}, "logo.bmp",
         {"224x44 pixels, larger than the place of the logo at 848x480 (168x44): 56 pixels too wide"}},
        // Without an item there is nothing to check against.
        {256, 256, {}, "plain.bmp", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_NO_FATAL_FAILURE(write_png(dir.host_path("in.png"), c.width, c.height,
                  std::vector<Rgba>(static_cast<size_t>(c.width) * c.height, Rgba{200, 30, 30, 255})));
        std::vector<std::string> args = c.options;
        args.push_back(dir.host_path("in.png"));
        args.push_back(dir.host_path(c.out));
        ProgramResult run = run_program("stampel-bmp", args);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_TRUE(dir.exists(c.out));  // a warning does not stop the conversion
        std::string want;
        for (const std::string& w : c.warnings) want += "stampel-bmp: warning: " + dir.host_path(c.out) + " covers " + w + "\n";
        EXPECT_EQ(run.err, want);
    }
}

TEST(BmpArtwork, PlacesAreTheDefaultModeLayout) {
    // The tool reads the same-as-fast-OSD mode's layout through fastosd_places; it
    // must say what the daemon applies.
    for (int res_index = 0; res_index < 4; ++res_index) {
        SCOPED_TRACE(res_index);
        ShownStatus status{};
        snprintf(status.sensors.fahrenheit, sizeof status.sensors.fahrenheit, "71");
        snprintf(status.sensors.celsius, sizeof status.sensors.celsius, "21");
        status.camera_id = "CAM01";
        StreamView view;
        fastosd_view(default_stamp(), res_index, "/r/", status, &view);
        FastOsdPlaces places;
        ASSERT_TRUE(fastosd_places(res_index, &places));
        for (int slot = 0; slot < kBmpItemCount; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(places.bitmaps[slot].x, view.pictures[slot].x);
            EXPECT_EQ(places.bitmaps[slot].y, view.pictures[slot].y);
        }
        for (int slot : {kBmpBox1, kBmpBox2}) {
            EXPECT_EQ(places.bitmaps[slot].w, view.pictures[slot].w);
            EXPECT_EQ(places.bitmaps[slot].h, view.pictures[slot].h);
        }
        for (int slot = 0; slot < kTextItemCount; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(places.texts[slot].x, view.texts[slot].x);
            EXPECT_EQ(places.texts[slot].y, view.texts[slot].y);
        }
    }
    FastOsdPlaces untouched{};
    EXPECT_FALSE(fastosd_places(4, &untouched));
    EXPECT_FALSE(fastosd_places(-1, &untouched));
    reset_daemon_state();
}

}  // namespace
