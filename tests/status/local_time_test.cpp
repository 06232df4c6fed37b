// SPDX-License-Identifier: MIT

#include <ctime>
#include <string>
#include <vector>

#include "core/stamp.h"
#include "status/datetime_moon.h"
#include "status_fixture.h"

namespace {

class LocalTimeTest : public StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        root.write_file("proc/device-tree/kx_time_zone", std::string("8\0", 2));
    }
    // Stream 0's clock is the clock as it is.
    void show_at(int64_t secs) {
        sim_clock_fix(secs);
        captured_stdout([&] { update_datetime_moonphase_info(config, 0, &shown); });
    }
    std::string date() const { return shown.date; }
    std::string time() const { return shown.time; }

    StampConfig config = default_stamp_config();
    ShownTime shown{};
};

struct ShownCase {
    DateOrder order;
    bool twelve_hour;
    const char* zone;  // null: UTC
    int64_t at;
    const char* date;
    const char* time;
};

TEST_F(LocalTimeTest, DateOrderClockAndZoneShapeTheTexts) {
    const char* cet = "CET-1CEST,M3.5.0,M10.5.0/3";
    const int64_t summer_evening = 1719865800;  // 2024-07-01 20:30:00 UTC
    const ShownCase cases[] = {
        {DateOrder::kMonthDayYear, false, nullptr, summer_evening, "07/01/2024", "20:30:00"},
        {DateOrder::kDayMonthYear, false, nullptr, summer_evening, "01/07/2024", "20:30:00"},
        {DateOrder::kYearMonthDay, false, nullptr, summer_evening, "2024-07-01", "20:30:00"},
        {DateOrder::kDayMonthYearDots, false, nullptr, summer_evening, "01.07.2024", "20:30:00"},
        {DateOrder::kMonthDayYear, true, nullptr, summer_evening, "07/01/2024", "08:30:00 PM"},
        // 12 h: 00:xx is 12 AM, 12:xx is 12 PM.
        {DateOrder::kMonthDayYear, true, nullptr, 1719792305, "07/01/2024", "12:05:05 AM"},
        {DateOrder::kMonthDayYear, true, nullptr, 1719835505, "07/01/2024", "12:05:05 PM"},
        {DateOrder::kMonthDayYear, true, nullptr, 1719838800, "07/01/2024", "01:00:00 PM"},
        // Summer time in Central Europe: two hours ahead, across midnight.
        {DateOrder::kDayMonthYearDots, false, cet, summer_evening, "01.07.2024", "22:30:00"},
        {DateOrder::kDayMonthYearDots, false, cet, 1719871200, "02.07.2024", "00:00:00"},
        // The skipped hour (31 March 2024, 02:00 becomes 03:00).
        {DateOrder::kDayMonthYearDots, false, cet, 1711846799, "31.03.2024", "01:59:59"},
        {DateOrder::kDayMonthYearDots, false, cet, 1711846800, "31.03.2024", "03:00:00"},
        // The repeated hour (27 October 2024, 03:00 back to 02:00).
        {DateOrder::kDayMonthYearDots, false, cet, 1729990799, "27.10.2024", "02:59:59"},
        {DateOrder::kDayMonthYearDots, false, cet, 1729990800, "27.10.2024", "02:00:00"},
        // Winter: one hour; New Year comes an hour before it does in UTC.
        {DateOrder::kYearMonthDay, false, cet, 1735686000, "2025-01-01", "00:00:00"},
    };
    for (const ShownCase& c : cases) {
        config = default_stamp_config();
        config.date_order = c.order;
        config.twelve_hour = c.twelve_hour;
        if (c.zone != nullptr) {
            ASSERT_TRUE(parse_posix_tz(c.zone, &config.zone));
            config.zone_set = true;
        }
        show_at(c.at);
        EXPECT_EQ(date(), c.date) << c.at;
        EXPECT_EQ(time(), c.time) << c.at;
    }
}

TEST_F(LocalTimeTest, MoonFollowsTheLocalDate) {
    // 2020-01-24 23:30 UTC is already 2020-01-25 in Tokyo: lunar new year,
    // lunar day 1, icon 29 (in UTC still day 30, icon 0).
    const int64_t at = 1579908600;
    show_at(at);
    EXPECT_EQ(shown.moon_icon, 0);
    ASSERT_TRUE(parse_posix_tz("JST-9", &config.zone));
    config.zone_set = true;
    show_at(at);
    EXPECT_EQ(shown.moon_icon, 29);
    EXPECT_EQ(date(), "01/25/2020");
}

// The texts kept from second to second (the date and moon of the day, the
// zone's offset until its next change) must be those a fresh reading
// writes: seconds run across midnight, the New Year and both summer-time
// changes, and the clock jumps both ways, under several choices.
TEST_F(LocalTimeTest, KeptTextsAreThoseOfAFreshReading) {
    struct Choice { const char* zone; bool twelve_hour; DateOrder order; };
    const Choice choices[] = {
        {nullptr, false, DateOrder::kMonthDayYear},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true, DateOrder::kDayMonthYearDots},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", false, DateOrder::kYearMonthDay},
        {"<+0530>-5:30", true, DateOrder::kDayMonthYear},
    };
    // Starts of runs of seconds: around 2024-03-31 01:00 UTC, 2024-10-27
    // 01:00 UTC, 2024-04-06 16:00 UTC, 2024-10-05 16:00 UTC, New Year 2025
    // in UTC and midnight in Asia.
    const int64_t starts[] = {1711846200, 1729989600, 1712418600, 1728143400, 1735685400, 1719772200, 1735689000};
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.zone != nullptr ? choice.zone : "UTC");
        config = default_stamp_config();
        config.twelve_hour = choice.twelve_hour;
        config.date_order = choice.order;
        if (choice.zone != nullptr) {
            ASSERT_TRUE(parse_posix_tz(choice.zone, &config.zone));
            config.zone_set = true;
        }
        std::vector<int64_t> times;
        for (int64_t start : starts)
            for (int64_t s = 0; s < 7200; s += 7) times.push_back(start + s);
        // Jumps a day ahead and back, and a second shown twice.
        for (int64_t at : {1735689000LL, 1735775400LL, 1735689001LL, 1735689001LL}) times.push_back(at);
        captured_stdout([&] {
            for (int64_t at : times) {
                ShownTime kept{};
                update_datetime_moonphase_info_at(config, 2, static_cast<time_t>(at), &kept);
                const time_t local = static_cast<time_t>(at + (config.zone_set ? posix_tz_offset(config.zone, at) : 0));
                struct tm tm {};
                ASSERT_NE(gmtime_r(&local, &tm), nullptr);
                ShownTime fresh{};
                write_time_text(config.twelve_hour, fresh.time, sizeof fresh.time, tm.tm_hour, tm.tm_min, tm.tm_sec);
                write_date_text(config.date_order, fresh.date, sizeof fresh.date, tm.tm_year + 1900, tm.tm_mon + 1,
                                tm.tm_mday);
                fresh.moon_icon = 30 - get_moon_phase(static_cast<uint16_t>(tm.tm_year + 1900),
                                                      static_cast<uint8_t>(tm.tm_mon + 1),
                                                      static_cast<uint8_t>(tm.tm_mday));
                ASSERT_STREQ(kept.time, fresh.time) << at;
                ASSERT_STREQ(kept.date, fresh.date) << at;
                ASSERT_EQ(kept.moon_icon, fresh.moon_icon) << at;
            }
        });
    }
}

}  // namespace
