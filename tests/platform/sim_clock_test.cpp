// SPDX-License-Identifier: MIT
//
// The clock command: logged under the root, and the simulated wall clock set
// from it.
#include <ctime>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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
        {"date -s \"2100-1-1 0:0:1\"", 4102444801LL},
    };
    std::string expected_log;
    long long clock = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // time_t has 64 bits on every target (32-bit ARM included), so times
        // past 2038 are held as they are.
        EXPECT_EQ(platform_run_clock_command(c.command), 0);
        clock = c.expected;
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

TEST_F(SimClockTest, ClockFileMovesTheClockWheneverItChanges) {
    ASSERT_EQ(platform_run_clock_command("date -s \"2001-2-3 4:5:6\""), 0);
    // Set back, set forward, past 2038 and past 2106: each new content sets
    // the clock at that moment; the same content again changes nothing.
    const long long times[] = {981173000LL, 2208988800LL, 4294967296LL, 981173000LL};
    for (long long t : times) {
        SCOPED_TRACE(t);
        root.write_file("sim/clock", std::to_string(t) + "\n");
        EXPECT_GE(platform_time(), t);
        EXPECT_LE(platform_time(), t + 1);
    }
    sleep(1);
    EXPECT_GE(platform_time(), times[3] + 1);  // it runs on from there
    EXPECT_LE(platform_time(), times[3] + 2);

    // A malformed content is reported once and ignored.
    testing::internal::CaptureStderr();
    root.write_file("sim/clock", "soon\n");
    const long long kept = platform_time();
    platform_time();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sim clock: /sim/clock holds \"soon\", not a number of seconds; ignored\n");
    EXPECT_GE(kept, times[3] + 1);
    EXPECT_LE(kept, times[3] + 2);
}

// A step takes effect when it was written: its phase within the second is
// the writer's, whenever the daemon reads it.
TEST_F(SimClockTest, ClockFileTakesEffectAtItsModificationTime) {
    const int64_t second = 1000000000LL;
    root.write_file("sim/clock", "2000000000\n");
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Written 2.3 s ago, to the nanosecond.
    struct timespec times[2];
    times[0] = now;
    times[1] = now;
    times[1].tv_sec -= 2;
    times[1].tv_nsec -= 300000000L;
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += second;
        times[1].tv_sec -= 1;
    }
    ASSERT_EQ(utimensat(AT_FDCWD, root.host_path("sim/clock").c_str(), times, 0), 0);
    const int64_t read = platform_time_ns();
    EXPECT_GE(read, 2000000000LL * second + 2300000000LL);
    EXPECT_LT(read, 2000000000LL * second + 2500000000LL);
    EXPECT_EQ(platform_time(), 2000000002);
    // Rounded down to the second, before 1970 too.
    sim_clock_fix_ns(-1);
    EXPECT_EQ(platform_time(), -1);
    sim_clock_fix_ns(-second);
    EXPECT_EQ(platform_time(), -1);
}

TEST_F(SimClockTest, StepDescriptorSaysWhenTheClockFileIsWritten) {
    // Polls the descriptor until it is readable or `ms` pass.
    auto readable = [](int fd, int ms) {
        struct pollfd p = {fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    };
    for (bool folder_first : {true, false}) {
        SCOPED_TRACE(folder_first ? "sim folder there" : "sim folder made later");
        TempSimRoot other;
        other.use_in_process();
        if (folder_first) other.write_file("sim/date_status", "0");
        const int fd = platform_clock_step_fd();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(platform_clock_step_fd(), fd);
        EXPECT_FALSE(platform_clock_stepped());
        if (folder_first) {
            other.write_file("sim/date_status", "1");  // not the clock
            EXPECT_FALSE(readable(fd, 100) && platform_clock_stepped());
        }
        other.write_file("sim/clock", "1000");
        ASSERT_TRUE(readable(fd, 5000));
        EXPECT_TRUE(platform_clock_stepped());
        EXPECT_FALSE(platform_clock_stepped());
        EXPECT_EQ(platform_time(), 1000);
    }
    root.use_in_process();
}

TEST_F(SimClockTest, DateStatusFileMakesTheCommandFailAndLeavesTheClock) {
    ASSERT_EQ(platform_run_clock_command("date -s \"2001-2-3 4:5:6\""), 0);
    root.write_file("sim/date_status", "1\n");
    EXPECT_EQ(platform_run_clock_command("date -s \"2030-1-1 0:0:0\""), 1 << 8);
    EXPECT_LE(platform_time(), 981173107);
    root.write_file("sim/date_status", "0");
    EXPECT_EQ(platform_run_clock_command("date -s \"2030-1-1 0:0:0\""), 0);
    EXPECT_GE(platform_time(), 1893456000);
    EXPECT_EQ(split_lines(root.read_file("var/log/date.log")).size(), 3u);
}

TEST_F(SimClockTest, HostTimeBeforeAnySet) {
    // The host's clock as the simulator reads it: time() may read a coarser
    // clock that turns a second a little later.
    auto host_seconds = [] {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
    };
    time_t before = host_seconds();
    time_t now = platform_time();
    EXPECT_GE(now, before);
    EXPECT_LE(now, host_seconds());
    EXPECT_FALSE(root.exists("var/log/date.log"));
}

}  // namespace
