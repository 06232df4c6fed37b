// SPDX-License-Identifier: MIT

#include "overlay/text/text_clut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "control/daemon_state.h"
#include "core/settings.h"
#include "core/stamp_config.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

class TextClut : public ::testing::Test {
protected:
    void SetUp() override {
        reset_daemon_state();
        buffer_.assign(kClutRegionSize + 8 * 1024, 0xEE);
        overlay_buffer_attach(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    }
    void TearDown() override { reset_daemon_state(); }
    std::vector<uint8_t> buffer_;
};

TEST_F(TextClut, BuiltOnceWithCoverageAsAlpha) {
    const uint8_t white[3] = {255, 255, 255};
    uint32_t offset = 0;
    ASSERT_EQ(build_string_clut(1, 7, white, 30, &offset), 0);
    EXPECT_EQ(offset, 6144u);
    EXPECT_TRUE(text_clut_built());
    const ClutEntry* clut = reinterpret_cast<const ClutEntry*>(buffer_.data() + 6144);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clut[i].y, 235);
        EXPECT_EQ(clut[i].cb, 128);
        EXPECT_EQ(clut[i].cr, 127);
        EXPECT_EQ(clut[i].alpha, i == 30 ? 0 : i);
    }
    for (size_t i = 0; i < buffer_.size(); ++i) {
        if (i < 6144 || i >= 7168) {
            ASSERT_EQ(buffer_[i], 0xEE) << i;
        }
    }

    // Another colour and background later change nothing.
    std::vector<uint8_t> before = buffer_;
    const uint8_t red[3] = {255, 0, 0};
    offset = 0;
    ASSERT_EQ(build_string_clut(2, 11, red, 40, &offset), 0);
    EXPECT_EQ(offset, 6144u);
    EXPECT_TRUE(buffer_ == before);
}

TEST_F(TextClut, UsesTheFirstColourGiven) {
    const uint8_t red[3] = {255, 0, 0};
    uint32_t offset = 0;
    ASSERT_EQ(build_string_clut(1, 0, red, 0, &offset), 0);
    const ClutEntry* clut = reinterpret_cast<const ClutEntry*>(buffer_.data() + 6144);
    EXPECT_EQ(clut[200].y, 81);
    EXPECT_EQ(clut[200].cb, 90);
    EXPECT_EQ(clut[200].cr, 239);
    EXPECT_EQ(clut[200].alpha, 200);
    EXPECT_EQ(clut[0].alpha, 0);
    EXPECT_EQ(clut[30].alpha, 30);
}

// With an outline (FreeType mode) the text is opaque: the outline value
// shows the outline colour, full coverage the text colour, and coverage in
// between a mix; only the background and 0 stay see-through.
TEST_F(TextClut, OutlinedTextShowsTheOutlineColourOnItsValue) {
    g_settings.flag_linuxosd_same_fastosd = 0;
    g_stamp_config.outline_width = 2;  // outline colour black by default
    const uint8_t white[3] = {255, 255, 255};
    uint32_t offset = 0;
    ASSERT_EQ(build_string_clut(1, 0, white, 30, &offset), 0);
    const ClutEntry* clut = reinterpret_cast<const ClutEntry*>(buffer_.data() + 6144);
    const uint8_t outline = g_settings.text_pixel_type.outline;
    EXPECT_EQ(clut[outline].y, 16);  // black
    EXPECT_EQ(clut[outline].alpha, 255);
    EXPECT_EQ(clut[255].y, 235);  // white
    EXPECT_EQ(clut[255].alpha, 255);
    EXPECT_GT(clut[128].y, 16);
    EXPECT_LT(clut[128].y, 235);
    EXPECT_EQ(clut[128].alpha, 255);
    EXPECT_EQ(clut[30].alpha, 0);
    EXPECT_EQ(clut[0].alpha, 0);
}

TEST_F(TextClut, GlyphSetModeIgnoresTheOutline) {
    g_settings.flag_linuxosd_same_fastosd = 1;
    g_stamp_config.outline_width = 2;
    const uint8_t white[3] = {255, 255, 255};
    uint32_t offset = 0;
    ASSERT_EQ(build_string_clut(1, 0, white, 30, &offset), 0);
    const ClutEntry* clut = reinterpret_cast<const ClutEntry*>(buffer_.data() + 6144);
    EXPECT_EQ(clut[1].alpha, 1);
    EXPECT_EQ(clut[1].y, 235);
}

}  // namespace
