// The clock command: logged under the root, and the simulated wall clock set
// from it.
#include <ctime>

#include "platform/platform.h"
#include "sim_fixture.h"

namespace {

using SimClockTest = SimTest;

TEST_F(SimClockTest, DateCommandIsLoggedAndSetsTheClock) {
    struct Case { const char* command; long long expected; };
    const Case cases[] = {
        {"date -s \"1970-1-1 0:0:1\"", 1},
        {"date -s \"2024-2-29 13:5:9\"", 1709211909},
        {"date -s \"2038-01-19 03:14:08\"", 2147483648LL},
    };
    std::string expected_log;
    long long clock = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Where time_t has 32 bits (32-bit ARM userlands) a time past
        // 2038-01-19 03:14:07 cannot be held: the command fails, as date
        // does there, and the clock keeps its time instead of wrapping.
        const bool fits = static_cast<long long>(static_cast<time_t>(c.expected)) == c.expected;
        EXPECT_EQ(platform_run_clock_command(c.command) == 0, fits);
        if (fits) clock = c.expected;
        expected_log += std::string(c.command) + "\n";
        long long now = platform_time();
        EXPECT_GE(now, clock);
        EXPECT_LE(now, clock + 1);
    }
    EXPECT_EQ(root.read_file("var/log/date.log"), expected_log);
}

TEST_F(SimClockTest, ClockMovesOnFromTheSetTime) {
    ASSERT_EQ(platform_run_clock_command("date -s \"1970-1-1 0:0:1\""), 0);
    sleep(1);
    time_t now = platform_time();
    EXPECT_GE(now, 2);
    EXPECT_LE(now, 3);
}

TEST_F(SimClockTest, OtherCommandsAreLoggedButLeaveTheClock) {
    ASSERT_EQ(platform_run_clock_command("date -s \"2001-2-3 4:5:6\""), 0);
    const char* bad[] = {
        "date -s 2001-2-3",
        "date -s \"2001-2-3\"",
        "date -s \"2001-2-30 0:0:0\"",
        "date -s \"2001-13-1 0:0:0\"",
        "date -s \"2001-2-3 24:0:0\"",
        "date -s \"2001-2-3 4:5:6\" extra",
        "date  -s \"2001-2-3 4:5:6\"",
        "hwclock -w",
        "",
    };
    for (const char* command : bad) {
        SCOPED_TRACE(command);
        EXPECT_NE(platform_run_clock_command(command), 0);
        time_t now = platform_time();
        EXPECT_GE(now, 981173106);
        EXPECT_LE(now, 981173107);
    }
    EXPECT_EQ(split_lines(root.read_file("var/log/date.log")).size(), 1u + sizeof bad / sizeof bad[0]);
}

TEST_F(SimClockTest, HostTimeBeforeAnySet) {
    time_t before = time(nullptr);
    time_t now = platform_time();
    EXPECT_GE(now, before);
    EXPECT_LE(now, time(nullptr));
    EXPECT_FALSE(root.exists("var/log/date.log"));
}

}  // namespace
