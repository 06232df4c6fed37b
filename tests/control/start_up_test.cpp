// SPDX-License-Identifier: MIT
//
// The real daemon binary against temporary simulator roots.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include "stampel_version.h"
#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

std::vector<std::string> env_for(const TempSimRoot& root) { return {"STAMPEL_SIM_ROOT=" + root.path()}; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The simulated camera's boot id, which it drew for the root at the first
// start, without its line end.
std::string boot_id(const TempSimRoot& root) {
    std::string id = root.read_file("proc/sys/kernel/random/boot_id");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

TEST(StartUp, RefusesToRunWithoutASimulatorRoot) {
    unsetenv("STAMPEL_SIM_ROOT");
    ProgramResult r = run_program("stampel", {"-c", "1"});
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, "STAMPEL_SIM_ROOT is not set\n");
}

TEST(StartUp, PrintsUsageWithoutArgumentsOnceTheDriverOpens) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    ProgramResult r = run_program("stampel", {}, env_for(root));
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out.rfind("stampel usage:\n-r --autorun\t\t", 0), 0u) << r.out;
}

TEST(StartUp, AnswersHelpAndVersionWithoutACamera) {
    unsetenv("STAMPEL_SIM_ROOT");  // no driver and no simulator: neither is needed
    const std::string usage_head = "stampel usage:\n-r --autorun\t\t";
    const std::string help_tail = "   --help\tprint this text and exit\n   --version\tprint the version and exit\n\n";
    const std::string version = std::string("stampel ") + STAMPEL_VERSION + "\n";
    struct Case {
        std::vector<std::string> args;
        const char* head;  // what the output starts with
        const char* tail;  // what it ends with
    };
    const Case cases[] = {
        {{"--help"}, usage_head.c_str(), help_tail.c_str()},
        {{"--version"}, version.c_str(), version.c_str()},
        {{"-c", "1", "--version", "--help"}, version.c_str(), version.c_str()},
        {{"--he"}, usage_head.c_str(), help_tail.c_str()},  // abbreviated, as getopt_long allows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        ProgramResult r = run_program("stampel", c.args);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out.rfind(c.head, 0), 0u) << r.out;
        const std::string tail = c.tail;
        ASSERT_GE(r.out.size(), tail.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(StartUp, HelpTakenAsAnOptionsArgumentIsNoRequest) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    ProgramResult r = run_program("stampel", {"-p", "--help", "-c", "9"}, env_for(root));
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, "qirel_prefix_path:--help\nInvalid adc channel num, adc channel should be 0~3\n");
    // The short options' messages are unchanged.
    r = run_program("stampel", {"-x"}, env_for(root));
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, "unknown option found: ?\n");
}

TEST(StartUp, RetriesTheDriverUntilItAppearsSayingTheErrorOnce) {
    TempSimRoot root;
    RunningProgram p("stampel", {}, env_for(root));
    // The driver appears once the daemon has failed to open it several times
    // (a fixed pause is too short for a program started under emulation).
    RequestLogFollower log(root.path());
    ASSERT_TRUE(wait_until([&] { return log.named("open").size() >= 5; }, 5000));
    root.write_file("dev/iav", driver_config());
    ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.err, "/dev/iav: No such file or directory\n");
    EXPECT_TRUE(contains(r.out, "stampel usage:")) << r.out;

    // One line after the wait: how long, and as many failures as the
    // driver saw refused opens.
    long long refused = 0;
    for (const LoggedRequest& q : requests_named(read_request_log(root.path()), "open"))
        if (q.result < 0) refused++;
    ASSERT_GE(refused, 5);
    const std::string tail = "; " + std::to_string(refused) + " attempts failed\n";
    const size_t at = r.out.find("/dev/iav: opened after waiting ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end + 1 - at);
    EXPECT_NE(line.find(" ms" + tail), std::string::npos) << line;
    // Said first, before the usage.
    EXPECT_EQ(at, 0u) << r.out;
    EXPECT_EQ(r.out.find("stampel usage:\n"), line.size()) << r.out;
}

// A driver that opens before it is ready: the buffer query and the mapping
// are waited for as the open is, each error said once; a node the daemon
// may not open is tried once a second.
TEST(StartUp, WaitsForTheBufferAndForAccessSayingEachErrorOnce) {
    struct Case {
        const char* what;
        std::string driver_line;  // the refusal while it lasts
        bool no_access;           // the node's mode is 000 while it lasts
        const char* request;
        const char* said;         // on standard error, once
        const char* over;         // the start of the line once the step works
        int failures;             // refusals to wait for before the cause clears
    };
    const Case cases[] = {
        {"query", "fail query_buf", false, "query_buf", "IAV_IOC_QUERY_BUF: Input/output error\n",
         "IAV_IOC_QUERY_BUF: answered after waiting ", 5},
        {"mapping", "fail mmap", false, "mmap", "overlay: map_overlay failed: Input/output error\n",
         "overlay: map_overlay: mapped after waiting ", 5},
        {"access", "", true, "open", "/dev/iav: Permission denied\n", "/dev/iav: opened after waiting ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempSimRoot root;
        root.write_file("dev/iav", driver_config({c.driver_line}));
        if (c.no_access) chmod(root.host_path("dev/iav").c_str(), 0);
        RunningProgram p("stampel", {"-s", "1"}, env_for(root));
        RequestLogFollower log(root.path());
        auto refused = [&] {
            std::vector<LoggedRequest> found;
            for (const LoggedRequest& q : log.named(c.request))
                if (q.result < 0) found.push_back(q);
            return found;
        };
        const bool waited = wait_until([&] { return refused().size() >= static_cast<size_t>(c.failures); }, 10000);
        if (c.no_access) chmod(root.host_path("dev/iav").c_str(), 0644);
        root.write_file("dev/iav", driver_config());
        ProgramResult r = p.wait();
        ASSERT_TRUE(waited) << r.out << r.err;
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, c.said);
        EXPECT_TRUE(contains(r.out, c.over)) << r.out;
        EXPECT_TRUE(contains(r.out, "overlay: map_overlay, start = ")) << r.out;
        const std::vector<LoggedRequest> failures = refused();
        if (c.no_access) {
            // Once a second, not every 5 ms.
            ASSERT_GE(failures.size(), 2u);
            EXPECT_GE(failures[1].number("t_ms") - failures[0].number("t_ms"), 900);
        }
    }
}

// A termination signal while the buffer query or the mapping is still
// refused ends the start there: nothing is mapped, so nothing is shown or
// hidden, and the daemon does not go on to auto mode.
TEST(StartUp, StopDuringTheBufferWaitEndsTheStartWithNothingSent) {
    for (const char* refused : {"query_buf", "mmap"}) {
        SCOPED_TRACE(refused);
        TempSimRoot root;
        root.write_file("dev/iav", driver_config({std::string("fail ") + refused}));
        RunningProgram p("stampel", {"-r", "-s", "1"}, env_for(root));
        RequestLogFollower log(root.path());
        const bool waited = wait_until(
            [&] {
                for (const LoggedRequest& q : log.named(refused))
                    if (q.result < 0) return true;
                return false;
            },
            10000);
        p.send_signal(SIGTERM);
        ProgramResult r = p.wait();
        ASSERT_TRUE(waited) << r.out << r.err;
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "*******stampel_cpio Caught singnal:15!!\n")) << r.out;
        EXPECT_FALSE(contains(r.out, "Run in auto upate mode.")) << r.out;
        EXPECT_FALSE(contains(r.out, "overlay: map_overlay, start = ")) << r.out;
        EXPECT_TRUE(log.named("set_overlay_insert").empty()) << r.out;
    }
}

TEST(StartUp, WithoutAutorunSetsClockMapsBufferAndExits) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    ProgramResult r = run_program("stampel", {"-c", "1"}, env_for(root));
    EXPECT_EQ(r.exit_status, 0);
    // The driver was there: nothing is said about opening it.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("qz_adc_channel_num:1\n****Open ", 0), 0u) << r.out;
    // No time from the boot loader: the clock is left as it is.
    EXPECT_TRUE(contains(r.out, "****Open /proc/device-tree/fastosd_last_secs error\n"
                                "No time from the boot loader in /proc/device-tree/fastosd_last_secs: the clock is "
                                "left alone\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "Init Set Time")) << r.out;
    EXPECT_TRUE(contains(r.out, "****stampel_cpio disabale iav check ok!!!\n")) << r.out;
    EXPECT_TRUE(contains(r.out, ", total size = 0x204000\n")) << r.out;
    EXPECT_FALSE(root.exists("var/log/date.log"));

    std::vector<LoggedRequest> log = read_request_log(root.path());
    std::vector<std::string> names;
    for (const LoggedRequest& q : log) names.push_back(q.request);
    EXPECT_EQ(names, (std::vector<std::string>{"open", "check_disable", "query_buf", "mmap"}));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(contains(log[1].line, "00000000000000000100000000000000")) << log[1].line;
    EXPECT_EQ(log[2].number("buffer_id"), 4);
}

TEST(StartUp, SetsTheClockOneSecondAfterTheBootLoadersTime) {
    struct Case {
        const char* property;
        const char* shown;
    };
    // Without a time (null) the clock is left alone.
    const Case cases[] = {
        {"999999999", "2001-9-9 1:46:40"},
        {"0", nullptr},
        {"1615233711", "2021-3-8 20:1:52"},
        {"951782399", "2000-2-29 0:0:0"},
        // Past what 32 bits hold, signed and unsigned: read as they are.
        {"2147483647", "2038-1-19 3:14:8"},
        {"2147483648", "2038-1-19 3:14:9"},
        {"4102444800", "2100-1-1 0:0:1"},
        {"4294967296", "2106-2-7 6:28:17"},
        // No unsigned number, or none that is a time: as if it were missing.
        {"-86401", nullptr},
        {"18446744073709551616", nullptr},
        {"9223372036854775807", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        TempSimRoot root;
        root.write_file("dev/iav", driver_config());
        root.write_file("proc/device-tree/fastosd_last_secs", c.property);
        root.write_file("sim/clock", "0");  // a clock that lost its time
        ProgramResult r = run_program("stampel", {"-c", "1"}, env_for(root));
        EXPECT_EQ(r.exit_status, 0);
        if (c.shown == nullptr) {
            EXPECT_TRUE(contains(r.out, "the clock is left alone\n")) << r.out;
            EXPECT_FALSE(root.exists("var/log/date.log"));
            continue;
        }
        EXPECT_TRUE(contains(r.out, std::string("Init Set Time: ") + c.shown + "\n")) << r.out;
        EXPECT_FALSE(contains(r.out, "Setting the clock failed")) << r.out;
        EXPECT_EQ(root.read_file("var/log/date.log"), std::string("date -s \"") + c.shown + "\"\n");
    }
}

// The clock is read back after the command: a `date` that ended well without
// setting it is caught, and a time past 2038 that a 32-bit `date` refuses is
// set with clock_settime.
TEST(StartUp, ReadsTheClockBackAndSetsWhatTheCommandCannot) {
    struct Case {
        const char* what;
        const char* property;
        const char* sim_file;  // how the simulated `date` falls short
        std::string said;      // after "Init Set Time: ..."
        std::string date_log;
    };
    const Case cases[] = {
        {"sets nothing", "1615233711", "sim/date_sets_nothing",
         "Setting the clock failed: it reads ", "date -s \"2021-3-8 20:1:52\"\n"},
        {"32-bit date, past 2038", "2214518400", "sim/date_32bit",
         "Setting the clock failed: the date command exited with status 1\n"
         "The clock was set with clock_settime instead: the date command cannot express 2040-3-5 0:0:1\n",
         "date -s \"2040-3-5 0:0:1\"\nclock_settime 2214518401\n"},
        {"32-bit date, before 2038", "1615233711", "sim/date_32bit", "", "date -s \"2021-3-8 20:1:52\"\n"},
        {"sets nothing, past 2038", "2214518400", "sim/date_sets_nothing",
         "Setting the clock failed: it reads ", "date -s \"2040-3-5 0:0:1\"\nclock_settime 2214518401\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempSimRoot root;
        root.write_file("dev/iav", driver_config());
        root.write_file("proc/device-tree/fastosd_last_secs", c.property);
        root.write_file("sim/clock", "0");  // a clock that lost its time
        root.write_file(c.sim_file, "");
        ProgramResult r = run_program("stampel", {"-c", "1"}, env_for(root));
        const size_t set = r.out.find("Init Set Time: ");
        ASSERT_NE(set, std::string::npos) << r.out;
        const std::string after = r.out.substr(r.out.find('\n', set) + 1);
        if (c.said.empty()) {
            EXPECT_EQ(after.find("Setting the clock"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(after.rfind(c.said, 0), 0u) << r.out;
        }
        EXPECT_EQ(root.read_file("var/log/date.log"), c.date_log);
    }
}

TEST(StartUp, SaysWhenTheClockCommandFails) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    root.write_file("proc/device-tree/fastosd_last_secs", "1615233711");
    root.write_file("sim/clock", "0");  // a clock that lost its time
    root.write_file("sim/date_status", "1");
    ProgramResult r = run_program("stampel", {"-c", "1"}, env_for(root));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(contains(r.out, "Init Set Time: 2021-3-8 20:1:52\n"
                                "Setting the clock failed: the date command exited with status 1\n"))
        << r.out;
    EXPECT_EQ(root.read_file("var/log/date.log"), "date -s \"2021-3-8 20:1:52\"\n");
}

// A restart within one boot (the init system starting a daemon that
// failed) leaves the clock alone; the record under /run, which a boot
// empties, says whether the clock was taken over yet.
TEST(StartUp, SetsTheClockOnlyAtTheFirstStartOfABoot) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    root.write_file("proc/device-tree/fastosd_last_secs", "1615233711");
    root.write_file("sim/clock", "0");  // a clock that lost its time
    const std::string command = "date -s \"2021-3-8 20:1:52\"\n";

    ProgramResult first = run_program("stampel", {"-c", "1"}, env_for(root));
    EXPECT_EQ(first.exit_status, 0);
    const std::string set = "qz_adc_channel_num:1\nInit Set Time: 2021-3-8 20:1:52\n"
                            "****stampel_cpio disabale iav check ok!!!\n";
    EXPECT_EQ(first.out.find(set), 0u) << first.out;
    EXPECT_EQ(root.read_file("run/stampel/clock-taken"), boot_id(root) + "\n" + command);

    const char restarted[] = "The clock was already taken over at this boot (/run/stampel/clock-taken): left alone\n";
    for (int restart = 0; restart < 2; restart++) {
        ProgramResult again = run_program("stampel", {"-c", "1"}, env_for(root));
        EXPECT_EQ(again.exit_status, 0);
        EXPECT_EQ(again.out.find(std::string("qz_adc_channel_num:1\n") + restarted +
                                 "****stampel_cpio disabale iav check ok!!!\n"),
                  0u)
            << again.out;
        EXPECT_FALSE(contains(again.out, "Init Set Time")) << again.out;
    }
    EXPECT_EQ(root.read_file("var/log/date.log"), command);

    // A new boot: /run is empty again.
    root.remove("run");
    ProgramResult after_boot = run_program("stampel", {"-c", "1"}, env_for(root));
    EXPECT_EQ(after_boot.out.find(set), 0u) << after_boot.out;
    EXPECT_EQ(root.read_file("var/log/date.log"), command + command);
}

// A clock command that failed is recorded all the same: a restart must not
// wind back a clock that someone else has set since.
// So is a clock left alone for want of a time: by a restart the property
// may be readable, but it holds the boot's time, long past.
TEST(StartUp, RecordsTheTakeOverEvenWhenTheCommandFailed) {
    {
        TempSimRoot root;
        root.write_file("dev/iav", driver_config());
        root.write_file("proc/device-tree/fastosd_last_secs", "1615233711");
        root.write_file("sim/clock", "0");  // a clock that lost its time
        root.write_file("sim/date_status", "1");
        EXPECT_EQ(run_program("stampel", {"-c", "1"}, env_for(root)).exit_status, 0);
        root.remove("sim/date_status");
        ProgramResult again = run_program("stampel", {"-c", "1"}, env_for(root));
        EXPECT_TRUE(contains(again.out, "left alone\n")) << again.out;
        EXPECT_EQ(split_lines(root.read_file("var/log/date.log")).size(), 1u);
    }
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    EXPECT_EQ(run_program("stampel", {"-c", "1"}, env_for(root)).exit_status, 0);
    root.write_file("proc/device-tree/fastosd_last_secs", "1615233711");
    root.write_file("sim/clock", "0");  // a clock that lost its time
    ProgramResult again = run_program("stampel", {"-c", "1"}, env_for(root));
    EXPECT_TRUE(contains(again.out, "The clock was already taken over at this boot")) << again.out;
    EXPECT_FALSE(root.exists("var/log/date.log"));
}

TEST(StartUp, SaysOnceWhenTheTakeOverCannotBeRecordedAndGoesOn) {
    struct Case { const char* blocker; const char* error; };
    const Case cases[] = {
        {"run", "Not a directory"},          // no folder /run/stampel can be made
        {"run/stampel", "Not a directory"},  // a file where the folder should be
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocker);
        TempSimRoot root;
        root.write_file("dev/iav", driver_config());
        root.write_file(c.blocker, "");
        root.write_file("proc/device-tree/fastosd_last_secs", "1615233711");
        root.write_file("sim/clock", "0");  // a clock that lost its time
        const std::string said = std::string("Init Set Time: 2021-3-8 20:1:52\n") +
                                 "Cannot record that the clock was taken over (/run/stampel/clock-taken: " + c.error +
                                 "): a restart sets it only when it reads no later than the boot loader's time\n"
                                 "****stampel_cpio disabale iav check ok!!!\n";
        for (int start = 0; start < 2; start++) {
            ProgramResult r = run_program("stampel", {"-c", "1"}, env_for(root));
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_TRUE(contains(r.out, said)) << r.out;
            EXPECT_EQ(r.out.find("Cannot record"), r.out.rfind("Cannot record")) << r.out;
        }
        // Nothing recorded: each start found the clock at 1970 and set it.
        EXPECT_EQ(split_lines(root.read_file("var/log/date.log")).size(), 2u);
        // Once the clock reads later, a restart leaves it alone all the same.
        root.write_file("sim/clock", "1615233800");
        ProgramResult later = run_program("stampel", {"-c", "1"}, env_for(root));
        EXPECT_TRUE(contains(later.out, "The clock reads 2021-3-8 20:3:20, later than the boot loader's time "
                                        "2021-3-8 20:1:51: left alone\n"))
            << later.out;
        EXPECT_EQ(split_lines(root.read_file("var/log/date.log")).size(), 2u);
    }
}

// A clock that an RTC or the network set before the daemon started reads
// later than the boot loader's time: winding it back would stamp the wrong
// time. Within two seconds both tell the same time, and the clock is set.
TEST(StartUp, LeavesAClockThatReadsLaterAlone) {
    struct Case {
        long long clock;  // what the clock reads at the start, against 1615233711
        const char* said;
        const char* date_log;
    };
    const Case cases[] = {
        {1615233711 + 86400,
         "The clock reads 2021-3-9 20:1:51, later than the boot loader's time 2021-3-8 20:1:51: left alone\n", ""},
        {1615233711 + 3,
         "The clock reads 2021-3-8 20:1:54, later than the boot loader's time 2021-3-8 20:1:51: left alone\n", ""},
        {1615233711 + 1, "Init Set Time: 2021-3-8 20:1:52\n", "date -s \"2021-3-8 20:1:52\"\n"},
        {1615233711 - 86400, "Init Set Time: 2021-3-8 20:1:52\n", "date -s \"2021-3-8 20:1:52\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        TempSimRoot root;
        root.write_file("dev/iav", driver_config());
        root.write_file("proc/device-tree/fastosd_last_secs", "1615233711");
        root.write_file("sim/clock", std::to_string(c.clock));
        ProgramResult r = run_program("stampel", {"-c", "1"}, env_for(root));
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out.find(std::string("qz_adc_channel_num:1\n") + c.said +
                             "****stampel_cpio disabale iav check ok!!!\n"),
                  0u)
            << r.out;
        EXPECT_EQ(root.exists("var/log/date.log") ? root.read_file("var/log/date.log") : "", c.date_log);
        // Left alone or set, the boot's record is written.
        EXPECT_EQ(root.read_file("run/stampel/clock-taken").rfind(boot_id(root) + "\n", 0), 0u);
    }
}

// The record names the boot it was written in. One that outlived its boot
// (a /run that is no tmpfs) is ignored and replaced; whatever stands at its
// path is replaced, never written through.
TEST(StartUp, TakesTheClockOverWhenTheRecordIsNotThisBoots) {
    TempSimRoot outside_folder;  // a folder outside the root, removed at the end
    const std::string outside = outside_folder.path();
    struct Case {
        const char* what;
        std::function<void(const TempSimRoot&)> place;
    };
    const Case cases[] = {
        {"another boot's record",
         [](const TempSimRoot& root) {
             root.write_file("run/stampel/clock-taken", "0a1b2c3d-old-boot\ndate -s \"2021-3-7 9:0:0\"\n");
         }},
        {"a record from before ids were written",
         [](const TempSimRoot& root) { root.write_file("run/stampel/clock-taken", "date -s \"2021-3-7 9:0:0\"\n"); }},
        {"a dangling link",
         [&outside](const TempSimRoot& root) {
             root.write_file("run/stampel/keep", "");
             ASSERT_EQ(symlink((outside + "/created").c_str(), root.host_path("run/stampel/clock-taken").c_str()), 0);
         }},
        {"a link to a file",
         [&outside](const TempSimRoot& root) {
             std::ofstream(outside + "/existing") << "kept\n";
             root.write_file("run/stampel/keep", "");
             ASSERT_EQ(symlink((outside + "/existing").c_str(), root.host_path("run/stampel/clock-taken").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempSimRoot root;
        root.write_file("dev/iav", driver_config());
        root.write_file("proc/device-tree/fastosd_last_secs", "1615233711");
        root.write_file("sim/clock", "0");
        c.place(root);
        ProgramResult r = run_program("stampel", {"-c", "1"}, env_for(root));
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out.find("qz_adc_channel_num:1\n"
                             "The clock take-over record (/run/stampel/clock-taken) is from another boot: ignored and "
                             "replaced\n"
                             "Init Set Time: 2021-3-8 20:1:52\n"
                             "****stampel_cpio disabale iav check ok!!!\n"),
                  0u)
            << r.out;
        EXPECT_EQ(root.read_file("var/log/date.log"), "date -s \"2021-3-8 20:1:52\"\n");
        struct stat st;
        ASSERT_EQ(lstat(root.host_path("run/stampel/clock-taken").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(root.read_file("run/stampel/clock-taken"), boot_id(root) + "\ndate -s \"2021-3-8 20:1:52\"\n");
        // Nothing was created or written outside, and no new file was left.
        EXPECT_NE(access((outside + "/created").c_str(), F_OK), 0);
        if (access((outside + "/existing").c_str(), F_OK) == 0) {
            std::ifstream in(outside + "/existing");
            std::string line;
            std::getline(in, line);
            EXPECT_EQ(line, "kept");
        }
        DIR* dir = opendir(root.host_path("run/stampel").c_str());
        ASSERT_NE(dir, nullptr);
        int entries = 0;
        while (struct dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
        closedir(dir);
        EXPECT_EQ(entries, root.exists("run/stampel/keep") ? 2 : 1);  // the record (and "keep" beside a link)

        // A restart in the same boot finds the record it wrote.
        root.write_file("sim/clock", "0");
        ProgramResult again = run_program("stampel", {"-c", "1"}, env_for(root));
        EXPECT_TRUE(contains(again.out, "The clock was already taken over at this boot")) << again.out;
        EXPECT_EQ(split_lines(root.read_file("var/log/date.log")).size(), 1u);
    }
}

TEST(StartUp, FailuresExitWith255) {
    struct Case {
        std::string driver_line;
        std::string out_part;
        std::string err_part;
    };
    const Case cases[] = {
        {"fail check_disable", "****stampel_cpio disabale iav check error!!!\n", ""},
        {"buffer_size 16384", "no room for stream data", ""},
        {"buffer_size 100", "no room for stream data", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver_line);
        TempSimRoot root;
        root.write_file("dev/iav", driver_config({c.driver_line}));
        ProgramResult r = run_program("stampel", {"-r", "-s", "1"}, env_for(root));
        EXPECT_EQ(r.exit_status, 255);
        EXPECT_TRUE(contains(r.out, c.out_part)) << r.out;
        EXPECT_TRUE(contains(r.err, c.err_part)) << r.err;
        EXPECT_FALSE(contains(r.out, "Run in auto upate mode.")) << r.out;
    }
}

TEST(StartUp, BadOptionExitsWith255) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    ProgramResult r = run_program("stampel", {"-c", "9"}, env_for(root));
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, "Invalid adc channel num, adc channel should be 0~3\n");
}

// Auto mode until SIGTERM: the first selected stream's overlay is disabled on
// the way out, resources are released and the exit status is 0.
TEST(StartUp, AutoModeStopsOnTerminationSignalAndHidesTheStream) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    RunningProgram p("stampel", {"-r", "-s", "3"}, env_for(root));
    ASSERT_TRUE(wait_until([&] { return p.out_so_far().find("Run in auto upate mode.") != std::string::npos; }, 5000));
    usleep(50000);
    p.send_signal(SIGTERM);
    ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0);
    const std::string tail =
        "*******stampel_cpio Caught singnal:15!!\n"
        "stampel_cpio disable_stream_overlay ok\n"
        "stampel_cpio_free_resource\n"
        "stampel_cpio auto mode exit,byebye\n";
    EXPECT_TRUE(ends_with(r.out, tail)) << r.out;
    EXPECT_TRUE(contains(r.out, "****Open /proc/device-tree/kx_camraid_on_osd error\n")) << r.out;

    std::vector<LoggedRequest> inserts = requests_named(read_request_log(root.path()), "set_overlay_insert");
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].number("id"), 3);
    EXPECT_EQ(inserts[0].number("enable"), 0);
    EXPECT_EQ(inserts[0].result, 0);
}

TEST(StartUp, AutoModeWithoutStreamOptionHidesStreamOne) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    RunningProgram p("stampel", {"-r"}, env_for(root));
    ASSERT_TRUE(wait_until([&] { return p.out_so_far().find("Run in auto upate mode.") != std::string::npos; }, 5000));
    p.send_signal(SIGINT);
    ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(contains(r.out, "*******stampel_cpio Caught singnal:2!!\n")) << r.out;
    std::vector<LoggedRequest> inserts = requests_named(read_request_log(root.path()), "set_overlay_insert");
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].number("id"), 1);
}

TEST(StartUp, DisableThatNeverSucceedsIsRetriedSaidAndEndsWithStatusOne) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config({"fail set_overlay_insert"}));
    RunningProgram p("stampel", {"-r", "-s", "0"}, env_for(root));
    ASSERT_TRUE(wait_until([&] { return p.out_so_far().find("Run in auto upate mode.") != std::string::npos; }, 5000));
    p.send_signal(SIGQUIT);
    ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(contains(r.err, "IAV_IOC_SET_OVERLAY_INSERT: Input/output error\n")) << r.err;
    EXPECT_TRUE(contains(r.out, "stampel_cpio disable_stream_overlay failed\n"
                                "Stream 0 still shows its overlay: the driver refused 6 requests to hide it\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "disable_stream_overlay ok")) << r.out;
    EXPECT_TRUE(contains(r.out, "stampel_cpio auto mode exit,byebye\n")) << r.out;
    // The first request and five more, 100 ms apart.
    const std::vector<LoggedRequest> sent = requests_named(read_request_log(root.path()), "set_overlay_insert");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_GE(sent.back().number("t_ms") - sent.front().number("t_ms"), 500);
    for (const LoggedRequest& q : sent) EXPECT_EQ(q.number("enable"), 0);
}

}  // namespace
