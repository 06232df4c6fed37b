// SPDX-License-Identifier: MIT
//
// The daemon end to end on a camera that runs for days: two streams of
// different sizes, icons that follow the date, and a wall clock that is moved
// from outside (the simulator's sim/clock file).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "overlay/fastosd/glyph_sets.h"
#include "status/datetime_moon.h"
#include "support/fastosd_resources.h"
#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

constexpr uint8_t kBackground = 30;
// Each resolution folder has pictures of its own (write_test_icons).
constexpr int kVariant1080 = 1;
constexpr int kVariant720 = 2;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A camera with 1080p and 720p resources that differ, both glyph sets, the
// FreeType font, the sensor and the boot loader's properties.
void make_camera(const TempSimRoot& root, const std::vector<std::string>& streams) {
    write_test_camera(root, streams);
}

std::vector<std::string> env_for(const TempSimRoot& root) { return {"STAMPEL_SIM_ROOT=" + root.path()}; }

// The log of the daemon running on `root`, followed: the tests below poll
// it every 10 ms while it grows, and each line is parsed once.
RequestLogFollower& log_of(const TempSimRoot& root) {
    static std::map<std::string, RequestLogFollower> followers;
    return followers.try_emplace(root.path(), root.path()).first->second;
}

// The shown (enable 1) records of a stream, in order.
std::vector<LoggedRequest> shown_records(const TempSimRoot& root, long stream) {
    std::vector<LoggedRequest> found;
    for (const LoggedRequest& q : log_of(root).read()) {
        if (q.request == "set_overlay_insert" && q.number("id") == stream && q.number("enable") == 1 &&
            q.result == 0)
            found.push_back(q);
    }
    return found;
}

struct Area {
    long long enable, width, pitch, height, data_offset;
};

Area area_of(const LoggedRequest& record, int area) {
    return Area{record.area_number(area, "enable"), record.area_number(area, "width"),
                record.area_number(area, "pitch"), record.area_number(area, "height"),
                record.area_number(area, "data_offset")};
}

// Rows of an area that hold anything but the text background.
int inked_rows(const std::string& buffer, const Area& a) {
    int rows = 0;
    for (long r = 0; r < a.height; r++) {
        bool ink = false;
        for (long c = 0; c < a.pitch; c++) ink |= static_cast<uint8_t>(buffer[a.data_offset + r * a.pitch + c]) != kBackground;
        rows += ink;
    }
    return rows;
}

// The text of a same-as-fast-OSD text area made from the test glyph sets,
// whose glyph bytes are their character codes: read along the first row,
// glyph by glyph.
std::string text_in(const std::string& buffer, const Area& a, int res_index, uint32_t cell_width) {
    std::string text;
    long pen = 0;
    while (pen < a.width) {
        const uint8_t c = static_cast<uint8_t>(buffer[a.data_offset + pen]);
        if (c == kBackground) break;
        text += static_cast<char>(c);
        pen += glyph_advance(res_index, c, cell_width, cell_width);
    }
    return text;
}

uint8_t first_pixel(const std::string& buffer, const Area& a) { return static_cast<uint8_t>(buffer[a.data_offset]); }

// What the pictures of a variant look like in its areas.
struct Pictures {
    long logo_pitch, logo_height;
    uint8_t logo, battery;
};

Pictures pictures_of(int variant) {
    const long width = 180 - 40 * variant;
    const long height = 100 - 20 * variant;
    return Pictures{(width + 31) & ~31L, (height + 3) & ~3L, static_cast<uint8_t>(1 + 10 * variant),
                    static_cast<uint8_t>(2 + 10 * variant)};
}

TEST(StreamsAndClock, EachStreamShowsItsOwnResolutionsPicturesAndSizes) {
    struct Case {
        const char* mode;
        std::vector<std::string> args;
        int logo_area, battery_area, moon_area, time_area;
    };
    const Case modes[] = {
        {"same as fast OSD", {"-r", "-s", "0,1"}, 0, 3, 4, 11},
        {"FreeType", {"-r", "-f", "0", "-s", "0,1"}, 5, 8, 9, 4},
    };
    struct Order {
        const char* name;
        std::vector<std::string> streams;
        int variant_of[2];
    };
    const Order orders[] = {
        {"720p first", {"stream 0 2 1280 720", "stream 1 2 1920 1080"}, {kVariant720, kVariant1080}},
        {"1080p first", {"stream 0 2 1920 1080", "stream 1 2 1280 720"}, {kVariant1080, kVariant720}},
    };
    for (const Case& mode : modes) {
        for (const Order& order : orders) {
            SCOPED_TRACE(std::string(mode.mode) + ", " + order.name);
            TempSimRoot root;
            make_camera(root, order.streams);
            RunningProgram p("stampel", mode.args, env_for(root));
            ASSERT_TRUE(wait_until([&] { return shown_records(root, 0).size() >= 2 && shown_records(root, 1).size() >= 2; },
                                   10000))
                << p.out_so_far();
            p.send_signal(SIGTERM);
            const ProgramResult r = p.wait();
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_FALSE(contains(r.out, "smaller than the font size")) << r.out;
            EXPECT_FALSE(contains(r.out, "Insert str overlay failed")) << r.out;

            const std::string buffer = root.read_file("var/iav/overlay.buf");
            for (long stream = 0; stream < 2; stream++) {
                SCOPED_TRACE(stream);
                const int variant = order.variant_of[stream];
                const Pictures want = pictures_of(variant);
                const LoggedRequest last = shown_records(root, stream).back();
                const Area logo = area_of(last, mode.logo_area);
                EXPECT_EQ(logo.enable, 1);
                EXPECT_EQ(logo.pitch, want.logo_pitch);
                EXPECT_EQ(logo.height, want.logo_height);
                EXPECT_EQ(first_pixel(buffer, logo), want.logo);
                const Area battery = area_of(last, mode.battery_area);
                EXPECT_EQ(battery.enable, 1);
                EXPECT_EQ(first_pixel(buffer, battery), want.battery);
                const Area moon = area_of(last, mode.moon_area);
                EXPECT_EQ(moon.enable, 1);
                const uint8_t moon_pixel = first_pixel(buffer, moon);
                EXPECT_GE(moon_pixel, test_moon_value(variant, 0));
                EXPECT_LE(moon_pixel, test_moon_value(variant, 29));

                // The texts at the resolution's own size.
                const bool large = variant == kVariant1080;
                const Area time = area_of(last, mode.time_area);
                EXPECT_EQ(time.enable, 1);
                EXPECT_EQ(time.height, large ? 48 : 24);
                const int rows = inked_rows(buffer, time);
                if (mode.time_area == 4) {  // rendered from the font: 32 or 20 pixels
                    EXPECT_GE(rows, large ? 20 : 10) << rows;
                    EXPECT_LE(rows, large ? 30 : 16) << rows;
                }
            }
        }
    }
}

// The date and moon of a same-as-fast-OSD stream 0 at 1080p.
struct Shown {
    std::string date;
    Area moon;
    uint8_t moon_pixel;
};

Shown shown_now(const TempSimRoot& root, const LoggedRequest& record) {
    const std::string buffer = root.read_file("var/iav/overlay.buf");
    Shown s;
    s.date = text_in(buffer, area_of(record, 10), 0, 16);
    s.moon = area_of(record, 4);
    s.moon_pixel = s.moon.enable ? first_pixel(buffer, s.moon) : 0;
    return s;
}

int moon_number(long long seconds) {
    const long long days = seconds / 86400;
    // Civil date of the day count (the daemon's own breakdown is tested apart).
    time_t t = static_cast<time_t>(days * 86400);
    struct tm tm;
    gmtime_r(&t, &tm);
    return 30 - get_moon_phase(static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
                               static_cast<uint8_t>(tm.tm_mday));
}

// Midnight into a new lunar day while the daemon runs, in 2040 and in 2100:
// the date and the moon icon follow. The new day's icon is missing at first:
// the moon area goes off, and comes back once the file is there.
TEST(StreamsAndClock, MoonFollowsTheDateAcrossMidnightAndComesBackWhenItsFileAppears) {
    struct Case {
        long long midnight;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {2214518400LL, "03/04/2040", "03/05/2040"},
        {4115491200LL, "05/31/2100", "06/01/2100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const int moon_before = moon_number(c.midnight - 1);
        const int moon_after = moon_number(c.midnight);
        ASSERT_NE(moon_before, moon_after);
        TempSimRoot root;
        make_camera(root, {"stream 0 2 1920 1080"});
        const std::string folder = "osd_res_8bit_1920_1080";
        char missing[96];
        snprintf(missing, sizeof missing, "etc/init.d/Qirel_Res/%s/moon/moon%02d-8bit.bmp", folder.c_str(), moon_after);
        root.remove(missing);
        root.write_file("proc/device-tree/fastosd_last_secs", std::to_string(c.midnight - 3));
        root.write_file("sim/clock", std::to_string(c.midnight - 2));
        RunningProgram p("stampel", {"-r", "-s", "0"}, env_for(root));

        ASSERT_TRUE(wait_until([&] { return !shown_records(root, 0).empty(); }, 5000)) << p.out_so_far();
        Shown first = shown_now(root, shown_records(root, 0).front());
        EXPECT_EQ(first.date, c.before);
        EXPECT_EQ(first.moon.enable, 1);
        EXPECT_EQ(first.moon_pixel, test_moon_value(kVariant1080, moon_before));

        // Past midnight: the new icon's file is missing, so the area goes off.
        ASSERT_TRUE(wait_until([&] { return area_of(shown_records(root, 0).back(), 4).enable == 0; }, 5000))
            << p.out_so_far();
        const Shown dark = shown_now(root, shown_records(root, 0).back());
        EXPECT_EQ(dark.date, c.after);
        char message[160];
        snprintf(message, sizeof message, "Cann't open the file /etc/init.d//Qirel_Res/%s//moon/moon%02d-8bit.bmp\n",
                 folder.c_str(), moon_after);
        EXPECT_TRUE(contains(p.out_so_far(), message)) << p.out_so_far();

        // The file appears: the next pass shows it, in the buffer and the record.
        write_test_moon(root, folder, kVariant1080, moon_after);
        ASSERT_TRUE(wait_until([&] { return area_of(shown_records(root, 0).back(), 4).enable == 1; }, 5000))
            << p.out_so_far();
        const Shown back = shown_now(root, shown_records(root, 0).back());
        EXPECT_EQ(back.moon_pixel, test_moon_value(kVariant1080, moon_after));
        EXPECT_EQ(back.moon.height, moon_after % 2 == 0 ? 40 : 36);
        p.send_signal(SIGTERM);
        EXPECT_EQ(p.wait().exit_status, 0);
    }
}

// The time shown for stream 1 in seconds since midnight, read from its
// area; -1 before anything is shown.
long time_of_stream1(const TempSimRoot& root) {
    const std::vector<LoggedRequest> records = shown_records(root, 1);
    if (records.empty()) return -1;
    const std::string text = text_in(root.read_file("var/iav/overlay.buf"), area_of(records.back(), 11), 0, 16);
    int h = 0, m = 0, sec = 0;
    if (sscanf(text.c_str(), "%d:%d:%d", &h, &m, &sec) != 3) return -1;
    return h * 3600L + m * 60L + sec;
}

// A time-sync correction sets the wall clock back three seconds: stream 1's
// shown time holds (no second shown twice) and follows the clock again once
// the clock has caught up. A step ahead and a large step back are followed
// at once.
TEST(StreamsAndClock, StreamOneTimeHoldsOverASmallStepBackAndFollowsOtherSteps) {
    const long long midnight = 2214518400LL;  // 2040-03-05
    const long noon = 12 * 3600L;
    TempSimRoot root;
    make_camera(root, {"stream 1 2 1920 1080"});
    root.write_file("proc/device-tree/fastosd_last_secs", std::to_string(midnight + noon));
    root.write_file("sim/clock", std::to_string(midnight + noon));
    RunningProgram p("stampel", {"-r", "-s", "1"}, env_for(root));
    ASSERT_TRUE(wait_until([&] { return time_of_stream1(root) >= noon + 1; }, 5000)) << p.out_so_far();

    const long held = time_of_stream1(root);
    root.write_file("sim/clock", std::to_string(midnight + held - 3));
    const size_t passes = shown_records(root, 1).size();
    ASSERT_TRUE(wait_until([&] { return shown_records(root, 1).size() >= passes + 3; }, 5000));
    // The clock is still behind: the time held, neither back with the clock
    // nor on (the clock may have moved on once before the step).
    const long during = time_of_stream1(root);
    EXPECT_GE(during, held);
    EXPECT_LE(during, held + 1);
    // The clock catches up within three seconds; from then on the time
    // follows it.
    ASSERT_TRUE(wait_until([&] { return time_of_stream1(root) >= during + 1; }, 6000)) << time_of_stream1(root);

    struct Step { const char* what; long to; };
    const Step steps[] = {
        {"an hour ahead", 15 * 3600L},
        {"a minute back", 15 * 3600L - 60},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        root.write_file("sim/clock", std::to_string(midnight + step.to));
        // Followed at the next pass, not one second per pass.
        ASSERT_TRUE(wait_until([&] { const long t = time_of_stream1(root); return t >= step.to && t <= step.to + 2; },
                               3000))
            << time_of_stream1(root);
    }
    p.send_signal(SIGTERM);
    EXPECT_EQ(p.wait().exit_status, 0);
}

}  // namespace

namespace {

// The only stream at a size without a layout: once that is said, the
// start-up tick of 10 ms backs off to the mode's period (a handful of
// driver requests a second instead of two hundred), and the stream is drawn
// as soon as its size comes right, without waiting for the next tick: the
// driver's description is watched. Right after a tick the next is a second
// away in the FreeType mode, so a record within half of that was the watch's.
TEST(StreamsAndClock, AStartUpCauseBacksTheTickOffAndItsEndIsSeenAtOnce) {
    for (const bool freetype : {false, true}) {
        SCOPED_TRACE(freetype ? "FreeType mode" : "same-as-fast-OSD mode");
        TempSimRoot root;
        make_camera(root, {"stream 1 2 640 360"});
        std::vector<std::string> args = {"-r", "-s", "1"};
        if (freetype) args = {"-r", "-f", "0", "-s", "1"};
        RunningProgram p("stampel", args, env_for(root));
        ASSERT_TRUE(wait_until([&] { return contains(p.out_so_far(), "Not support resolution 640x360"); }, 5000))
            << p.out_so_far();
        // Backed off: over the next 300 ms at most a few passes, not thirty.
        auto states = [&] { return log_of(root).named("stream_state").size(); };
        const size_t said_at = states();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_LE(states() - said_at, 3u);
        if (freetype) {
            // A tick has just run.
            const size_t before = states();
            ASSERT_TRUE(wait_until([&] { return states() > before; }, 3000));
        }
        root.write_file("dev/iav", driver_config({"stream 1 2 1920 1080"}));
        EXPECT_TRUE(wait_until([&] { return !shown_records(root, 1).empty(); }, freetype ? 500 : 5000))
            << p.out_so_far();
        const std::string out = p.out_so_far();
        size_t said = 0;
        for (size_t at = out.find("Not support resolution"); at != std::string::npos;
             at = out.find("Not support resolution", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << out;
        p.send_signal(SIGTERM);
        EXPECT_EQ(p.wait().exit_status, 0);
    }
}

}  // namespace
