// SPDX-License-Identifier: MIT
//
// A clock that reads earlier than the day the daemon was built cannot be
// right (1970 after a power loss): the date and time show as dashes in
// their boxes, and the moon is left out, until the clock is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/daemon_state.h"
#include "control/fastosd_pass.h"
#include "control/freetype_pass.h"
#include "core/resolutions.h"
#include "core/stamp.h"
#include "overlay/fastosd/glyph_sets.h"
#include "platform/sim/sim_clock.h"
#include "support/fastosd_resources.h"
#include "support/sim_root.h"

namespace {

constexpr int64_t kBuilt = 1797292800;  // 2026-12-15 00:00:00 UTC

class UntrustedClock : public ::testing::Test {
protected:
    void SetUp() override {
        reset_daemon_state();
        root.use_in_process();
        write_test_camera_properties(root);
        root.write_file("sys/class/gpio/gpio52/value", "0");
        root.write_file("sys/class/gpio/gpio53/value", "0");
        root.write_file("sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw", "2400\n");
        root.write_file("sim/build_time", std::to_string(kBuilt));
        stamp = default_stamp();
    }
    void TearDown() override {
        sim_clock_release();
        release_font_resources();
    }

    // The view of the 1920x1080 stream at `clock`, and what was said.
    std::string view_at(int64_t clock, bool freetype, StreamView* view) {
        sim_clock_fix(clock);
        const FrameSize frame{1920, 1080};
        const int res_index = resolution_index(1920, 1080);
        testing::internal::CaptureStdout();
        if (freetype) {
            freetype_stream_view(stamp, frame, res_index, view);
        } else {
            EXPECT_EQ(load_stream_font_resource_to_mem(stamp.prefix, res_index), 0);
            // Stream 0 shows the clock as it reads.
            fastosd_stream_view(stamp, 0, frame, res_index, view);
        }
        std::string out = testing::internal::GetCapturedStdout();
        // Stream 0's debug line is said on every view.
        const size_t debug = out.find("[update_datetime_moonphase_info:1758]");
        if (debug != std::string::npos) out.erase(debug, out.find('\n', debug) + 1 - debug);
        return out;
    }

    TempSimRoot root;
    Stamp stamp;
};

TEST_F(UntrustedClock, ShowsDashesInTheBoxesOfEveryOrderAndClockAndNoMoon) {
    write_test_glyph_set(root, 3, standard_test_glyphs(16, 48));
    struct Case {
        DateOrder order;
        bool twelve_hour;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {DateOrder::kMonthDayYear, false, "--/--/----", "--:--:--"},
        {DateOrder::kDayMonthYear, true, "--/--/----", "--:--:-- --"},
        {DateOrder::kYearMonthDay, false, "----------", "--:--:--"},
        {DateOrder::kDayMonthYearDots, false, "--.--.----", "--:--:--"},
    };
    for (const bool freetype : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(freetype ? "FreeType " : "glyph sets ") + c.date + " " + c.time);
            reset_daemon_state();
            stamp.config.date_order = c.order;
            stamp.config.twelve_hour = c.twelve_hour;
            StreamView view;
            // 1970, as after a power loss.
            const std::string said = view_at(5, freetype, &view);
            EXPECT_EQ(said,
                      "The clock reads 1970-1-1 0:0:5, earlier than this daemon was built (2026-12-15): it cannot "
                      "be right, and the date and time are not shown until it is set\n");
            EXPECT_STREQ(view.texts[kTextDate].text, c.date);
            EXPECT_STREQ(view.texts[kTextTime].text, c.time);
            EXPECT_FALSE(view.pictures[kBmpMoon].shown);
            EXPECT_TRUE(view.pictures[kBmpBattery].shown);
        }
    }
}

// Said once while it lasts; a clock that is set shows as it reads, and a
// clock that falls back again is said again. The build's own day is the
// first right time.
TEST_F(UntrustedClock, SaysWhyOnceAndShowsTheClockOnceItIsSet) {
    write_test_glyph_set(root, 3, standard_test_glyphs(16, 48));
    struct Step {
        int64_t clock;
        bool said;
        const char* date;
        const char* time;
        bool moon;
    };
    const Step steps[] = {
        {kBuilt - 86400 * 400, true, "--/--/----", "--:--:--", false},
        {kBuilt - 86400 * 400 + 1, false, "--/--/----", "--:--:--", false},
        {kBuilt - 1, false, "--/--/----", "--:--:--", false},
        {kBuilt, false, "12/15/2026", "00:00:00", true},
        {kBuilt + 3600, false, "12/15/2026", "01:00:00", true},
        {100, true, "--/--/----", "--:--:--", false},
    };
    for (const bool freetype : {false, true}) {
        reset_daemon_state();
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(freetype ? "FreeType " : "glyph sets ") + std::to_string(s.clock));
            StreamView view;
            const std::string said = view_at(s.clock, freetype, &view);
            EXPECT_EQ(said.find("earlier than this daemon was built") != std::string::npos, s.said) << said;
            EXPECT_STREQ(view.texts[kTextDate].text, s.date);
            EXPECT_STREQ(view.texts[kTextTime].text, s.time);
            EXPECT_EQ(view.pictures[kBmpMoon].shown, s.moon);
        }
    }
}

// A glyph set without "-" cannot draw dashes: the clock is shown as it
// reads, and that is said once.
TEST_F(UntrustedClock, AGlyphSetWithoutDashesShowsTheClockAsItReads) {
    std::vector<TestGlyph> glyphs;
    for (const TestGlyph& g : standard_test_glyphs(16, 48))
        if (g.code != '-') glyphs.push_back(g);
    write_test_glyph_set(root, 3, glyphs);
    StreamView view;
    const std::string first = view_at(5, false, &view);
    EXPECT_EQ(first,
              "The clock reads 1970-1-1 0:0:5, earlier than this daemon was built (2026-12-15): it cannot be right, "
              "and the date and time are not shown until it is set\n"
              "Glyph set 3 has no '-': a clock that cannot be right is shown as it reads\n");
    EXPECT_STREQ(view.texts[kTextDate].text, "01/01/1970");
    EXPECT_STREQ(view.texts[kTextTime].text, "00:00:05");
    EXPECT_TRUE(view.pictures[kBmpMoon].shown);
    EXPECT_EQ(view_at(6, false, &view), "");
    EXPECT_STREQ(view.texts[kTextTime].text, "00:00:06");
}

}  // namespace
