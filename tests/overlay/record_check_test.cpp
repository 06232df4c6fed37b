// SPDX-License-Identifier: MIT
//
// The check of a stream's record before submission: every enabled area whose
// numbers would make the driver read outside its rows, its slot or the buffer
// is switched off, and said once.
#include "overlay/buffer/record_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control/daemon_state.h"
#include "overlay/buffer/overlay_buffer.h"

namespace {

constexpr uint32_t kBudget = 4096;
constexpr int kStream = 1;
constexpr int kFirstSlot = 2;  // the same-as-fast-OSD mode's offset: slot 3

class RecordCheck : public ::testing::Test {
protected:
    void SetUp() override {
        reset_daemon_state();
        buffer_.assign(kClutRegionSize + kStreamSlotCount * kBudget, 0);
        overlay_buffer_attach(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    }
    void TearDown() override { reset_daemon_state(); }

    static uint32_t slot_start() { return kClutRegionSize + (kStream + kFirstSlot) * kBudget; }

    // A sound 64 x 8 area at the start of the stream's slot.
    static OverlayArea good_area(uint32_t offset_in_slot = 0) {
        OverlayArea a{};
        a.enable = 1;
        a.width = 60;
        a.pitch = 64;
        a.height = 8;
        a.total_size = 512;
        a.start_x = 100;
        a.start_y = 200;
        a.clut_offset = 6144;
        a.data_offset = slot_start() + offset_in_slot;
        return a;
    }

    std::string check() {
        testing::internal::CaptureStdout();
        check_overlay_insert(kStream, kFirstSlot);
        return testing::internal::GetCapturedStdout();
    }

    std::vector<uint8_t> buffer_;
};

TEST_F(RecordCheck, AreaBreakingARuleIsSwitchedOffAndNamed) {
    struct Case {
        const char* rule;
        std::function<void(OverlayArea&)> breakit;
        const char* line;
    };
    const Case cases[] = {
        // Found at 2496 x 1872: "71" with a row only as long as its cells.
        {"width past pitch", [](OverlayArea& a) { a.width = 36; a.pitch = 32; a.total_size = 256; },
         "Stream 1 area 4 switched off: width 36 is larger than the pitch 32\n"},
        // Found with a glyph set whose cell has no width.
        {"zero pitch", [](OverlayArea& a) { a.width = 16; a.pitch = 0; a.total_size = 0; },
         "Stream 1 area 4 switched off: width 16 is larger than the pitch 0\n"},
        {"pitch", [](OverlayArea& a) { a.width = 40; a.pitch = 40; a.total_size = 320; },
         "Stream 1 area 4 switched off: pitch 40 is not a multiple of 32\n"},
        {"height", [](OverlayArea& a) { a.height = 7; a.total_size = 448; },
         "Stream 1 area 4 switched off: height 7 is not a multiple of 4\n"},
        {"total", [](OverlayArea& a) { a.total_size = 1024; },
         "Stream 1 area 4 switched off: total size 1024 is not pitch 64 x height 8\n"},
        {"start", [](OverlayArea& a) { a.start_x = 101; },
         "Stream 1 area 4 switched off: start (101, 200) is not on a multiple of 4\n"},
        {"another slot", [](OverlayArea& a) { a.data_offset -= kBudget; },
         "Stream 1 area 4 switched off: rows 25600 to 26112 lie outside the stream's slot 28672 to 32768\n"},
        {"end of the slot", [](OverlayArea& a) { a.data_offset += kBudget - 1280; },
         "Stream 1 area 4 switched off: rows 32512 to 33024 lie outside the stream's slot 28672 to 32768\n"},
        {"rows unaligned", [](OverlayArea& a) { a.data_offset += 16; },
         "Stream 1 area 4 switched off: rows start at 29712, not on a multiple of 32\n"},
        {"colour table", [](OverlayArea& a) { a.clut_offset = 15872; },
         "Stream 1 area 4 switched off: colour table at 15872 lies outside the colour-table region\n"},
        {"overlap", [](OverlayArea& a) { a.data_offset = slot_start() + 256; },
         "Stream 1 area 4 switched off: rows overlap those of area 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        SetUp();
        OverlayInsert& record = overlay_inserts[kStream];
        record.areas[0] = good_area(0);
        record.areas[4] = good_area(1024);
        c.breakit(record.areas[4]);
        EXPECT_EQ(check(), c.line);
        EXPECT_EQ(record.areas[4].enable, 0);
        EXPECT_EQ(record.areas[0].enable, 1);
    }
}

TEST_F(RecordCheck, SoundAndEmptyAreasStayAndEachCauseIsSaidOnce) {
    OverlayInsert& record = overlay_inserts[kStream];
    record.areas[0] = good_area(0);
    // An empty text: an area of size 0 that stays enabled in the record kept
    // (the copy the driver gets has it switched off: ClipToFrame below).
    record.areas[7] = OverlayArea{1, 0, 0, 48, 0, 640, 696, 6144, slot_start() + 512};
    EXPECT_EQ(check(), "");
    EXPECT_EQ(record.areas[0].enable, 1);
    EXPECT_EQ(record.areas[7].enable, 1);

    // Broken on every pass: said on the first only.
    for (int pass = 0; pass < 3; ++pass) {
        record.areas[5] = good_area(1024);
        record.areas[5].start_y = 201;
        EXPECT_EQ(check(), pass == 0 ? "Stream 1 area 5 switched off: start (100, 201) is not on a multiple of 4\n" : "")
            << pass;
        EXPECT_EQ(record.areas[5].enable, 0);
    }
    // Sound again, then broken again: said again.
    record.areas[5] = good_area(1024);
    EXPECT_EQ(check(), "");
    record.areas[5].start_y = 201;
    EXPECT_EQ(check(), "Stream 1 area 5 switched off: start (100, 201) is not on a multiple of 4\n");
}

}  // namespace

namespace {

// What the driver gets: areas past the frame's right or bottom edge lose the
// columns and rows past it, areas left without pixels are switched off, and
// areas inside the frame are untouched.
TEST(ClipToFrame, CutsAtTheRightAndBottomEdgesAndSwitchesOffEmptyAreas) {
    struct Case {
        const char* what;
        OverlayArea in;
        OverlayArea out;
    };
    //                       enable width pitch height total  x    y  clut  data
    const Case cases[] = {
        {"inside", {1, 60, 64, 8, 512, 100, 200, 6144, 32768}, {1, 60, 64, 8, 512, 100, 200, 6144, 32768}},
        {"on both edges", {1, 48, 64, 8, 512, 800, 472, 6144, 32768}, {1, 48, 64, 8, 512, 800, 472, 6144, 32768}},
        {"box past the right edge", {1, 384, 384, 24, 9216, 488, 456, 0, 32768},
         {1, 360, 384, 24, 9216, 488, 456, 0, 32768}},
        {"icon taller than the room below", {1, 64, 64, 48, 3072, 32, 452, 2048, 32768},
         {1, 64, 64, 28, 1792, 32, 452, 2048, 32768}},
        {"both", {1, 64, 64, 48, 3072, 832, 460, 2048, 32768}, {1, 16, 64, 20, 1280, 832, 460, 2048, 32768}},
        {"starting past the right edge", {1, 64, 64, 8, 512, 848, 0, 2048, 32768},
         {0, 64, 64, 8, 512, 848, 0, 2048, 32768}},
        {"starting below the frame", {1, 64, 64, 8, 512, 0, 480, 2048, 32768}, {0, 64, 64, 8, 512, 0, 480, 2048, 32768}},
        {"fewer than four rows left", {1, 64, 64, 8, 512, 0, 478, 2048, 32768},
         {0, 64, 64, 0, 0, 0, 478, 2048, 32768}},
        {"empty text", {1, 0, 0, 48, 0, 640, 400, 6144, 32768}, {0, 0, 0, 48, 0, 640, 400, 6144, 32768}},
        {"switched off", {0, 384, 384, 24, 9216, 488, 456, 0, 32768}, {0, 384, 384, 24, 9216, 488, 456, 0, 32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlayInsert record{};
        record.areas[3] = c.in;
        clip_to_frame(&record, FrameSize{848, 480});
        EXPECT_EQ(memcmp(&record.areas[3], &c.out, sizeof c.out), 0)
            << "enable " << record.areas[3].enable << " width " << record.areas[3].width << " height "
            << record.areas[3].height << " total " << record.areas[3].total_size;
    }
}

}  // namespace
