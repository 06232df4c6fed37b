// SPDX-License-Identifier: MIT
//
// Heap allocations of steady passes with a configuration: this program
// replaces malloc and its kin by wrappers that count (not built with the
// sanitizers, which replace malloc themselves).
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "alloc_counter.h"
#include "control/fastosd_pass.h"
#include "control/freetype_pass.h"
#include "control/tick_timer.h"
#include "core/resolutions.h"
#include "core/stamp.h"
#include "core/stamp_config.h"
#include "platform/sim/sim_clock.h"
#include "support/fastosd_resources.h"
#include "support/mapped_buffer.h"
#include "text2bitmap.h"

namespace {

constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kCameraFont[] = "/etc/init.d/Qirel_Res/ttf/vector.ttf";
constexpr char kAdc[] = "sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw";

std::string file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void configure(StampConfig& c) {
    c.date_order = DateOrder::kDayMonthYearDots;
    c.twelve_hour = true;
    ASSERT_TRUE(parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", &c.zone));
    c.zone_set = true;
    c.units = TemperatureUnits::kCelsius;
    snprintf(c.camera_name, sizeof c.camera_name, "%s", "GATE 3");
    c.name_set = true;
    c.outline_width = 1;
}

class ConfiguredAllocations : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { signal(SIGALRM, SIG_IGN); }
    void TearDown() override {
        stop_tick_timer();
        text2bitmap_lib_deinit();
        sim_clock_release();
        unmap_sim_overlay();
    }
    TempSimRoot root_;
};

// After the first minute (every digit drawn once, the glyph cache filled),
// a pass with a configuration allocates nothing, across a change to summer
// time and a midnight.
TEST_P(ConfiguredAllocations, SteadyPassesAllocateNothing) {
    const bool freetype = GetParam();
    write_test_camera_properties(root_);
    root_.write_file(kAdc, "2400");
    write_test_glyph_set(root_, 3, standard_test_glyphs(16, 48));
    write_test_icons(root_, "osd_res_8bit_1920_1080");
    root_.write_file(kCameraFont, file_bytes(kHostFont));
    ASSERT_TRUE(map_sim_overlay(root_, {"stream 1 2 1920 1080"}));
    Stamp stamp = default_stamp();
    select_streams(&stamp, {1});
    configure(stamp.config);
    if (freetype) {
        stamp.mode = ComposeMode::kFreeType;
        snprintf(stamp.font_path, sizeof stamp.font_path, "%s", kCameraFont);
        ASSERT_EQ(text2bitmap_lib_init(&kTextPixels), 0);
    }
    // 2024-03-30 23:58:00 UTC: summer time begins an hour later (01:00 UTC).
    int64_t clock = 1711843080;
    auto pass = [&] {
        sim_clock_fix(++clock);
        const int result =
            freetype ? update_all_overlay(stamp, false) : update_all_overlay_same_fastosd(stamp, false);
        return result < 0 ? -1 : 0;
    };
    // The passes' lines go to /dev/null, the test's report stays.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    int failed = 0;
    for (int i = 0; i < 120; ++i) failed += pass() != 0;
    // Files written just now are looked at again until their times settle.
    usleep(60000);
    clock = 1711846740 - 1;  // a minute before the change
    failed += pass() != 0;
    const long before = heap_allocations();
    for (int i = 0; i < 180; ++i) failed += pass() != 0;
    const long after = heap_allocations();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    EXPECT_EQ(failed, 0);
    // The passes drew the configured texts, past the change to summer time.
    StreamView view;
    const FrameSize frame{1920, 1080};
    testing::internal::CaptureStdout();
    if (freetype) {
        freetype_stream_view(stamp, frame, resolution_index(1920, 1080), &view);
    } else {
        fastosd_stream_view(stamp, 1, frame, resolution_index(1920, 1080), &view);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(view.texts[kTextDate].text, "31.03.2024");
    EXPECT_STREQ(view.texts[kTextTime].text, "03:02:00 AM");
    if (before < 0) GTEST_SKIP() << "allocations are not counted in this build";
    EXPECT_EQ(after - before, 0);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ConfiguredAllocations, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "FreeType" : "FastOsd"; });

}  // namespace
