// SPDX-License-Identifier: MIT

#include "overlay/text/text_clut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "control/daemon_state.h"
#include "core/stamp.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

TextLook look_of(uint8_t red, uint8_t green, uint8_t blue) {
    TextLook look{};
    look.color[0] = red;
    look.color[1] = green;
    look.color[2] = blue;
    return look;
}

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
    uint32_t offset = 0;
    ASSERT_EQ(build_string_clut(1, 7, look_of(255, 255, 255), 30, &offset), 0);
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
    offset = 0;
    ASSERT_EQ(build_string_clut(2, 11, look_of(255, 0, 0), 40, &offset), 0);
    EXPECT_EQ(offset, 6144u);
    EXPECT_TRUE(buffer_ == before);
}

TEST_F(TextClut, UsesTheFirstColourGiven) {
    uint32_t offset = 0;
    ASSERT_EQ(build_string_clut(1, 0, look_of(255, 0, 0), 0, &offset), 0);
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
    Stamp stamp = default_stamp();
    stamp.mode = ComposeMode::kFreeType;
    stamp.config.outline_width = 2;  // outline colour black by default
    const TextLook look = text_look(stamp);
    ASSERT_TRUE(look.outlined);
    uint32_t offset = 0;
    ASSERT_EQ(build_string_clut(1, 0, look, 30, &offset), 0);
    const ClutEntry* clut = reinterpret_cast<const ClutEntry*>(buffer_.data() + 6144);
    const uint8_t outline = kTextPixels.outline;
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

// The glyph sets are drawn in the boot loader's white whatever the
// configuration says of the FreeType mode's colour and outline.
TEST_F(TextClut, SameAsFastOsdModeIgnoresTheOutlineAndTheColour) {
    Stamp stamp = default_stamp();
    stamp.config.outline_width = 2;
    stamp.config.text_color_set = true;
    stamp.config.text_color[1] = 0;
    const TextLook look = text_look(stamp);
    EXPECT_FALSE(look.outlined);
    uint32_t offset = 0;
    ASSERT_EQ(build_string_clut(1, 0, look, 30, &offset), 0);
    const ClutEntry* clut = reinterpret_cast<const ClutEntry*>(buffer_.data() + 6144);
    EXPECT_EQ(clut[1].alpha, 1);
    EXPECT_EQ(clut[1].y, 235);
    // The FreeType mode takes the configured colour.
    stamp.mode = ComposeMode::kFreeType;
    EXPECT_EQ(text_look(stamp).color[1], 0);
}

}  // namespace
