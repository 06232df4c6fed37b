// SPDX-License-Identifier: MIT

#include "status/datetime_moon.h"

#include <string>
#include <vector>

#include "status_fixture.h"

namespace {

// The inputs of one refresh and what it shows.
int clock_stream = 0;
// Shared by refresh() and the DateTimeTest tests; its SetUp resets all three, and the MoonPhase
// tests do not use them.
StampConfig config = default_stamp_config();
ShownTime shown{};

// One refresh for the stream in clock_stream, its result left in shown.
void refresh() { update_datetime_moonphase_info(config, clock_stream, &shown); }
std::string date_text() { return shown.date; }
std::string time_text() { return shown.time; }
int moon_icon() { return shown.moon_icon; }

struct MoonCase {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    int lunar_day;
    const char* why;
};

// Cases on both sides of each edge of the 2000 to 2020 table, 1999-12-31 against 2000-01-01 and
// 2020-12-31 against 2021-01-01, show a wrong choice of branch as a wrong day; the rest check
// where the approximation rounds.
TEST(MoonPhase, MatchesLunarCalendarAndApproximation) {
    const MoonCase cases[] = {
        // From the lunar-year table (2000 to 2020).
        {2000, 1, 1, 25, "first day of the table branch"},
        {2000, 2, 4, 29, "last day of a 29-day month"},
        {2000, 2, 5, 1, "lunar new year 2000"},
        {2000, 3, 1, 26, "after February of a leap year"},
        {2012, 3, 1, 9, "after February 29"},
        {2008, 9, 14, 15, "mid-autumn 2008"},
        {2015, 9, 27, 15, "mid-autumn 2015"},
        {2017, 10, 4, 15, "mid-autumn after a leap sixth month"},
        {2020, 1, 24, 30, "last day of a 30-day month"},
        {2020, 1, 25, 1, "lunar new year 2020"},
        {2020, 10, 1, 15, "mid-autumn after a leap fourth month"},
        {2020, 12, 31, 17, "last day of the table branch"},
        // By the approximation.
        {1970, 1, 1, 24, "a clock never set"},
        {1970, 1, 20, 13, "negative quotient"},
        {1976, 1, 1, 29, "remainder 29.4 rounds down, not to 30"},
        {1976, 12, 31, 11, "last day of a leap year before 1977"},
        {1999, 12, 31, 24, "last day before the table"},
        {2021, 1, 1, 18, "first day after the table"},
        {2021, 1, 9, 26, "late in the month"},
        {2021, 2, 7, 26, "remainder 25.6 rounds up"},
        {2021, 2, 11, 30, "remainder below one half"},
        {2021, 2, 12, 1, "lunar new year 2021"},
        {2022, 1, 31, 29, "remainder 29.2"},
        {2022, 2, 1, 1, "lunar new year 2022"},
        {2023, 1, 21, 30, "remainder 0.3"},
        {2023, 1, 22, 1, "lunar new year 2023"},
        {2024, 2, 10, 1, "lunar new year 2024"},
        {2100, 12, 31, 1, "last day of 2100"},
        {2101, 1, 1, 3, "a year after 2100 keeps its full value"},
        {2200, 6, 15, 5, "far future"},
    };
    for (const MoonCase& c : cases) {
        // Month and day are cast to int because a uint8_t would print as a character.
        SCOPED_TRACE(testing::Message() << c.year << "-" << int(c.month) << "-" << int(c.day) << ": " << c.why);
        EXPECT_EQ(get_moon_phase(c.year, c.month, c.day), c.lunar_day);
    }
}

// The table's lunar new years from 2001 to 2019; those of 2000 and 2020 are in the test above.
TEST(MoonPhase, EveryLunarNewYearOfTheTableIsDayOne) {
    struct NewYear { uint16_t year; uint8_t month; uint8_t day; };
    const NewYear new_years[] = {
        {2001, 1, 24}, {2002, 2, 12}, {2003, 2, 1},  {2004, 1, 22}, {2005, 2, 9},
        {2006, 1, 29}, {2007, 2, 18}, {2008, 2, 7},  {2009, 1, 26}, {2010, 2, 14},
        {2011, 2, 3},  {2012, 1, 23}, {2013, 2, 10}, {2014, 1, 31}, {2015, 2, 19},
        {2016, 2, 8},  {2017, 1, 28}, {2018, 2, 16}, {2019, 2, 5},
    };
    for (const NewYear& n : new_years) {
        SCOPED_TRACE(testing::Message() << n.year);
        EXPECT_EQ(get_moon_phase(n.year, n.month, n.day), 1);
        // The eve is the last day of the twelfth month: 29 or 30.
        uint8_t eve_month = n.day == 1 ? n.month - 1 : n.month;
        uint8_t eve_day = n.day == 1 ? 31 : n.day - 1;
        const uint8_t eve = get_moon_phase(n.year, eve_month, eve_day);
        EXPECT_TRUE(eve == 29 || eve == 30) << int(eve);
    }
}

// Every day from 1901 to 2200, then every 97th year from 2201; 2201 plus a multiple of 97 never
// lands on 65535, so that year is checked on its own.
TEST(MoonPhase, StaysWithinOneToThirtyForEveryDate) {
    const int month_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto check_year = [&](int year) {
        for (int m = 1; m <= 12; ++m) {
            // February has 29 days in month_days and 28 in the years is_leap_year rejects.
            const int days = (m == 2 && !is_leap_year(static_cast<uint16_t>(year))) ? 28 : month_days[m - 1];
            for (int d = 1; d <= days; ++d) {
                const int phase = get_moon_phase(static_cast<uint16_t>(year), static_cast<uint8_t>(m),
                                                 static_cast<uint8_t>(d));
                // A failure leaves only that year's lambda, so later years are still checked.
                ASSERT_TRUE(phase >= 1 && phase <= 30) << year << "-" << m << "-" << d << " gave " << phase;
            }
        }
    };
    for (int year = 1901; year <= 2200; ++year) check_year(year);
    for (int year = 2201; year <= 65535; year += 97) check_year(year);
    check_year(65535);
}

// A century year is a leap year only when divisible by 400, so 2000 is and 2100 is not.
TEST(MoonPhase, LeapYearRule) {
    EXPECT_EQ(is_leap_year(2000), 1);
    EXPECT_EQ(is_leap_year(2024), 1);
    EXPECT_EQ(is_leap_year(2100), 0);
    EXPECT_EQ(is_leap_year(2023), 0);
}

class DateTimeTest : public StatusTest {
protected:
    // Resets the shared inputs and writes a time zone of 8 with the trailing NUL a device-tree
    // property has, so no state carries over from an earlier test.
    void SetUp() override {
        StatusTest::SetUp();
        clock_stream = 0;
        config = default_stamp_config();
        shown = ShownTime{};
        root.write_file("proc/device-tree/kx_time_zone", std::string("8\0", 2));
    }
    // Boot loader's last shown seconds.
    void set_boot_secs(long long secs) {
        // Decimal text with a trailing NUL, like the other device-tree properties here.
        root.write_file("proc/device-tree/fastosd_last_secs", std::to_string(secs) + std::string("\0", 1));
    }
};

// The boot time is one second behind the clock, so stream 1 shows the clock; the text is UTC
// although the zone is 8, and the date reads month, day, year.
TEST_F(DateTimeTest, WritesDateMonthFirstTimeAndMoonIcon) {
    clock_stream = 1;
    set_boot_secs(1615233711);
    sim_clock_fix(1615233712);  // 2021-03-08 20:01:52 UTC
    const std::string out = captured_stdout([] { refresh(); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(date_text(), "03/08/2021");
    EXPECT_EQ(time_text(), "20:01:52");
    // 2021-03-08: lunar day 25 by the approximation, icon 30 - 25.
    ASSERT_EQ(get_moon_phase(2021, 3, 8), 25);
    EXPECT_EQ(moon_icon(), 5);
}

// The icon is 30 minus the lunar day, so day 1 gives 29 and day 30 gives 0; 1579910400 is
// 2020-01-25 00:00:00 UTC, so one second earlier falls on the eve.
TEST_F(DateTimeTest, MoonIconNumberRunsFromTwentyNineToZero) {
    clock_stream = 2;
    sim_clock_fix(1579910400);  // 2020-01-25, lunar day 1
    captured_stdout([] { refresh(); });
    EXPECT_EQ(moon_icon(), 29);
    sim_clock_fix(1579910400 - 1);  // 2020-01-24 23:59:59, lunar day 30
    captured_stdout([] { refresh(); });
    EXPECT_EQ(moon_icon(), 0);
    EXPECT_EQ(date_text(), "01/24/2020");
    EXPECT_EQ(time_text(), "23:59:59");
}

// The steps trace the rule: stream 1 starts from the boot loader's time, follows the clock forward
// at once, and holds the shown time while the clock is at most ten seconds behind it; each second
// the clock runs while held counts, and after ten of them, or on a step back of more than ten, the
// clock is shown again.
TEST_F(DateTimeTest, StreamOneFollowsTheClockAndHoldsOnlyOverSmallStepsBack) {
    const long s = 1707566400;  // 2024-02-10 12:00:00 UTC
    struct Step { long now; const char* shown; };
    struct Scenario { const char* name; long long boot; std::vector<Step> steps; };
    // In the second scenario the held seconds add up across the steps back: 3 from s to s + 3, 4
    // from s - 2 to s + 2 and 3 from s - 1 to s + 2 make ten, so the hold ends at the last step.
    const Scenario scenarios[] = {
        {"steps ahead and back",
         s,
         {
             {s + 1, "12:00:01"},   // one second after the boot loader: the clock itself
             {s + 2, "12:00:02"},   // follows
             {s + 2, "12:00:02"},   // same second
             {s + 12, "12:00:12"},  // a jump ahead is followed at once
             {s + 13, "12:00:13"},
             {s + 3, "12:00:13"},   // set back by ten: the shown time holds
             {s + 8, "12:00:13"},
             {s + 13, "12:00:13"},  // caught up: no second shown twice
             {s + 14, "12:00:14"},  // follows again
             {s + 3, "12:00:03"},   // set back by eleven: followed at once
             {s + 4, "12:00:04"},
             {s - 3600, "11:00:00"},  // an hour back: followed at once
             {s + 86400, "12:00:00"},  // a day ahead: followed at once
         }},
        {"small steps back one after the other hold ten seconds of running clock at most",
         s,
         {
             {s + 4, "12:00:04"},
             {s + 0, "12:00:04"},   // back by four: holds
             {s + 3, "12:00:04"},   // three seconds held
             {s - 2, "12:00:04"},   // back again, still within ten of the shown time
             {s + 2, "12:00:04"},   // seven
             {s - 1, "12:00:04"},   // back again
             {s + 2, "12:00:02"},   // ten seconds held: the clock again
             {s + 3, "12:00:03"},
         }},
        {"a clock behind the boot loader's time by a little holds at that time",
         s,
         {
             {s - 5, "12:00:00"},
             {s, "12:00:00"},
             {s + 1, "12:00:01"},
         }},
        {"a clock far behind the boot loader's time is shown as it is",
         s,
         {
             {s - 11, "11:59:49"},
             {s - 10, "11:59:50"},
         }},
        {"the largest boot loader's time is far ahead too",
         9223372036854775806LL,
         {
             {s, "12:00:00"},
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // Each scenario reads the boot time afresh after reset_daemon_state; the zone is written
        // here without its NUL.
        reset_daemon_state();
        root.write_file("proc/device-tree/kx_time_zone", "8");
        clock_stream = 1;
        set_boot_secs(scenario.boot);
        for (const Step& step : scenario.steps) {
            // The trace shows the clock as seconds from s.
            SCOPED_TRACE(step.now - s);
            sim_clock_fix(step.now);
            const std::string out = captured_stdout([] { refresh(); });
            EXPECT_EQ(out, "");
            EXPECT_EQ(time_text(), step.shown);
        }
        // The boot time is kept as read, even 9223372036854775806, which is far ahead of the clock
        // like any large value, so that scenario shows the clock.
        EXPECT_EQ(shown_clock(1).boot_secs, scenario.boot);
    }
}

// Were 1005 read again, clock 1002 would be three seconds behind it and show 00:16:45; the second
// write is not read, so 1002 shows as 00:16:42.
TEST_F(DateTimeTest, StreamOneReadsBootSecondsOnlyOnce) {
    clock_stream = 1;
    set_boot_secs(1000);
    sim_clock_fix(1001);
    captured_stdout([] { refresh(); });
    // A later change is not seen: read again, 1005 would hold the time there.
    set_boot_secs(1005);
    sim_clock_fix(1002);
    captured_stdout([] { refresh(); });
    EXPECT_EQ(shown_clock(1).boot_secs, 1000);
    EXPECT_EQ(time_text(), "00:16:42");
}

// Without the file the message comes once, boot_secs is taken as 0 and marked loaded, and a clock
// far ahead of 0 is shown as it is; the second call prints nothing.
TEST_F(DateTimeTest, MissingBootSecondsIsSaidOnceAndTheClockShown) {
    clock_stream = 1;
    sim_clock_fix(1707566400);
    std::string out = captured_stdout([] { refresh(); });
    EXPECT_EQ(out, "****Open /proc/device-tree/fastosd_last_secs error\n");
    EXPECT_EQ(shown_clock(1).boot_secs_loaded, 1);
    EXPECT_EQ(shown_clock(1).boot_secs, 0);
    EXPECT_EQ(date_text(), "02/10/2024");
    EXPECT_EQ(time_text(), "12:00:00");
    EXPECT_EQ(moon_icon(), 29);  // lunar day 1
    sim_clock_fix(1707566401);
    out = captured_stdout([] { refresh(); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(time_text(), "12:00:01");
}

// An empty property counts as 0 without a message; clock 5 is ahead of it, so it is shown.
TEST_F(DateTimeTest, BootSecondsWithoutANumberCountAsZero) {
    clock_stream = 1;
    root.write_file("proc/device-tree/fastosd_last_secs", "");
    sim_clock_fix(5);  // within ten seconds ahead of 0: the clock, not 0
    const std::string out = captured_stdout([] { refresh(); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(shown_clock(1).boot_secs_loaded, 1);
    EXPECT_EQ(shown_clock(1).boot_secs, 0);
    EXPECT_EQ(time_text(), "00:00:05");
}

// Streams other than 1 print their id and the clock's seconds on every call and never load the
// boot time, so the boot time of 1000 has no effect.
TEST_F(DateTimeTest, OtherStreamsShowTheClockAndPrintIt) {
    clock_stream = 3;
    set_boot_secs(1000);
    sim_clock_fix(1615233712);
    for (int call = 0; call < 2; ++call) {
        const std::string out = captured_stdout([] { refresh(); });
        EXPECT_EQ(out, "[update_datetime_moonphase_info:1758] g_update_stream_id:3 t:1615233712\n");
        EXPECT_EQ(time_text(), "20:01:52");
    }
    EXPECT_EQ(shown_clock(1).boot_secs_loaded, 0);
}

// Checked for stream 1 and for stream 0, each after reset_daemon_state so the message can come
// again; for stream 0 the debug line is printed before it.
TEST_F(DateTimeTest, WithoutTheTimeZoneSaysSoOnceAndShowsTheClock) {
    root.remove("proc/device-tree/kx_time_zone");
    const long s = 1615233712;
    for (int stream : {1, 0}) {
        SCOPED_TRACE(stream);
        reset_daemon_state();
        clock_stream = stream;
        set_boot_secs(s - 1);
        const std::string debug = stream == 1 ? "" : "[update_datetime_moonphase_info:1758] g_update_stream_id:0 t:";
        // Thirty-one seconds past the boot time, so both streams show the clock: 1615233742 is
        // 20:02:22 UTC.
        sim_clock_fix(s + 30);
        std::string out = captured_stdout([] { refresh(); });
        EXPECT_EQ(out, debug + (stream == 1 ? "" : std::to_string(s + 30) + "\n") +
                           "****Open /proc/device-tree/kx_time_zone error\n");
        EXPECT_FALSE(time_zone_seen());
        EXPECT_EQ(date_text(), "03/08/2021");
        EXPECT_EQ(time_text(), "20:02:22");
        EXPECT_EQ(moon_icon(), 5);

        // Later calls say nothing more, and a property that appears later
        // changes nothing: the shown time is UTC either way.
        root.write_file("proc/device-tree/kx_time_zone", "8");
        sim_clock_fix(s + 31);
        out = captured_stdout([] { refresh(); });
        EXPECT_EQ(out, stream == 1 ? "" : debug + std::to_string(s + 31) + "\n");
        EXPECT_EQ(time_text(), "20:02:23");
        root.remove("proc/device-tree/kx_time_zone");
    }
}

// A zone that is not a number still counts as seen and prints nothing, and the time stays UTC.
TEST_F(DateTimeTest, TimeZoneValueIsNotApplied) {
    clock_stream = 1;
    set_boot_secs(1615233711);
    root.write_file("proc/device-tree/kx_time_zone", "not a number");
    sim_clock_fix(1615233712);
    const std::string out = captured_stdout([] { refresh(); });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(time_zone_seen());
    EXPECT_EQ(time_text(), "20:01:52");
}

}  // namespace
