// SPDX-License-Identifier: MIT
//
// Texts that did not change are not composed again: the buffer and the
// records after every pass must be exactly those that composing everything
// gives, across a change of minute, day and lunar day, in both modes.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/fastosd_pass.h"
#include "control/freetype_pass.h"
#include "control/tick_timer.h"
#include "core/stamp.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/text/text_memory.h"
#include "platform/sim/sim_clock.h"
#include "support/fastosd_resources.h"
#include "support/mapped_buffer.h"
#include "text2bitmap.h"

namespace {

constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kCameraFont[] = "/etc/init.d/Qirel_Res/ttf/vector.ttf";
constexpr char kAdc[] = "sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw";
// 2040-03-04 23:58:58 UTC: a minute, then midnight into a new lunar day.
constexpr long long kStart = 2214518400LL - 62;

std::string file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Snapshot {
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> records;
};

class TextMemory : public ::testing::TestWithParam<bool> {
protected:
    bool freetype() const { return GetParam(); }

    void start(TempSimRoot& root) {
        write_test_camera_properties(root);
        root.write_file(kAdc, "2400");
        root.write_file("proc/device-tree/fastosd_last_secs", std::to_string(kStart));
        write_test_glyph_set(root, 3, standard_test_glyphs(16, 48));
        write_test_glyph_set(root, 2, standard_test_glyphs(12, 24));
        write_test_icons(root, "osd_res_8bit_1920_1080", 1);
        write_test_icons(root, "osd_res_8bit_1280_720", 2);
        root.write_file(kCameraFont, file_bytes(kHostFont));
        ASSERT_TRUE(map_sim_overlay(root, {"stream 0 2 1280 720", "stream 1 2 1920 1080"}));
        stamp = default_stamp();
        select_streams(&stamp, {0, 1});
        if (freetype()) {
            stamp.mode = ComposeMode::kFreeType;
            snprintf(stamp.font_path, sizeof stamp.font_path, "%s", kCameraFont);
            ASSERT_EQ(text2bitmap_lib_init(&kTextPixels), 0);
        }
    }
    void stop() {
        stop_tick_timer();
        sim_clock_release();
        unmap_sim_overlay();
    }

    // One pass at `now`: 0 when it worked (whether or not it submitted).
    int pass(long long now) {
        sim_clock_fix(now);
        testing::internal::CaptureStdout();
        const int result =
            freetype() ? update_all_overlay(stamp, false) : update_all_overlay_same_fastosd(stamp, false);
        testing::internal::GetCapturedStdout();
        return result < 0 ? -1 : 0;
    }

    static Snapshot snapshot() {
        Snapshot s;
        s.buffer.assign(overlay_buffer, overlay_buffer + overlay_buffer_size);
        const uint8_t* records = reinterpret_cast<const uint8_t*>(overlay_inserts);
        s.records.assign(records, records + sizeof overlay_inserts);
        return s;
    }

    // Every pass of a run from 23:58:58 past midnight, composing every text on
    // every pass or only the texts that changed.
    std::vector<Snapshot> run(bool recompose_everything) {
        TempSimRoot root;
        start(root);
        recompose_every_text(recompose_everything);
        std::vector<Snapshot> passes;
        const long long times[] = {kStart, kStart, kStart + 1, kStart + 2, kStart + 3,
                                   kStart + 60, kStart + 61, kStart + 62, kStart + 62, kStart + 63};
        for (long long t : times) {
            EXPECT_EQ(pass(t), 0) << t;
            passes.push_back(snapshot());
        }
        stop();
        return passes;
    }

    Stamp stamp = default_stamp();
};

TEST_P(TextMemory, BufferAndRecordsEqualThoseOfComposingEverything) {
    const std::vector<Snapshot> lean = run(false);
    const std::vector<Snapshot> full = run(true);
    ASSERT_EQ(lean.size(), full.size());
    for (size_t i = 0; i < lean.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(lean[i].records == full[i].records);
        EXPECT_TRUE(lean[i].buffer == full[i].buffer);
    }
    // The run did change: the date and the moon of midnight.
    EXPECT_FALSE(lean.front().buffer == lean.back().buffer);
}

// What is not composed again is really left alone: bytes scribbled over an
// unchanged text stay, and come back once the text changes. In the FreeType
// mode only the cells of the changed characters are drawn again
// (03/04/2040 to 03/05/2040: the fifth), so the first column and the end of
// the row stay as scribbled while the changed cell comes back.
TEST_P(TextMemory, UnchangedTextIsNotWrittenAgain) {
    TempSimRoot root;
    start(root);
    ASSERT_EQ(pass(kStart), 0);
    const int date_area = freetype() ? 3 : 10;
    const OverlayArea& date = overlay_inserts[0].areas[date_area];
    ASSERT_EQ(date.enable, 1);
    uint8_t* bytes = overlay_buffer + date.data_offset;
    memset(bytes, 0xAB, date.total_size);
    ASSERT_EQ(pass(kStart + 1), 0);
    EXPECT_EQ(bytes[0], 0xAB);
    ASSERT_EQ(pass(kStart + 62), 0);  // a new day
    if (freetype()) {
        EXPECT_EQ(bytes[0], 0xAB);
        EXPECT_EQ(bytes[date.pitch - 1], 0xAB);
        EXPECT_LT(std::count(bytes, bytes + date.total_size, 0xAB), static_cast<long>(date.total_size));
    } else {
        EXPECT_NE(bytes[date.pitch - 1], 0xAB);
        EXPECT_NE(bytes[0], 0xAB);
    }
    stop();
}

INSTANTIATE_TEST_SUITE_P(BothModes, TextMemory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FreeType" : "SameAsFastOsd";
                         });

}  // namespace
