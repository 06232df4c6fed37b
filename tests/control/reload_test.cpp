// SPDX-License-Identifier: MIT
//
// A stamp that changes while the daemon runs. SIGHUP reads the
// configuration file again: the next pass draws the new file whole, a file
// with problems is kept out, and a storm of reloads leaves the passes, the
// clock and the daemon's memory and descriptors as they were. A value that
// another program pushes with stampel-set shows at the next pass.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/stamp.h"
#include "support/fastosd_resources.h"
#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

const std::vector<std::string> kStream1 = {"stream 1 2 1920 1080"};
// Noon of a day: both daemons of a test show the same date.
const char kBootLoaderSeconds[] = "1797163200";
const std::vector<std::string> kFreeType = {"-r", "-f", "0", "-s", "1"};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The pixels of area `area` of a submitted record, as the buffer holds them now.
std::string area_pixels(const TempSimRoot& root, const LoggedRequest& insert, int area) {
    std::ifstream buffer(root.host_path("var/iav/overlay.buf"), std::ios::binary);
    std::string bytes(static_cast<size_t>(insert.area_number(area, "pitch") * insert.area_number(area, "height")), '\0');
    buffer.seekg(insert.area_number(area, "data_offset"));
    buffer.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    return buffer ? bytes : std::string();
}

std::vector<LoggedRequest> shown_passes(RequestLogFollower* log) {
    std::vector<LoggedRequest> passes;
    for (const LoggedRequest& q : log->named("set_overlay_insert"))
        if (q.number("id") == 1 && (q.number("enable") & 1)) passes.push_back(q);
    return passes;
}

// What the date and the time look like at a pass, for a daemon on its own
// camera: the date's pixels (the same all day) and the width of the time's
// area (wider for the 12-hour clock).
struct Look {
    std::string date;
    long long time_width = -1;
    std::string camera_id;
};

Look look_of(const TempSimRoot& root, const LoggedRequest& pass) {
    return {area_pixels(root, pass, kTextDate), pass.area_number(kTextTime, "width"),
            area_pixels(root, pass, kTextCameraId)};
}

// The look of a daemon started with `config` from the first, after two passes.
Look look_started_with(const std::string& config) {
    TempSimRoot root;
    write_test_camera(root, kStream1);
    root.write_file("proc/device-tree/fastosd_last_secs", kBootLoaderSeconds);
    root.write_file("sim/clock", "0");  // taken over: the boot loader's date
    root.write_file("etc/stampel.conf", config);
    RunningProgram p("stampel", kFreeType, {"STAMPEL_SIM_ROOT=" + root.path()});
    RequestLogFollower log(root.path());
    EXPECT_TRUE(wait_until([&] { return shown_passes(&log).size() >= 2; }, 10000)) << p.out_so_far();
    Look look;
    if (shown_passes(&log).size() >= 2) look = look_of(root, shown_passes(&log).back());
    p.send_signal(SIGTERM);
    p.wait();
    return look;
}

long long status_field_kb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    return -1;
}

unsigned long long status_field_hex(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    return 0;
}

int open_descriptors(pid_t pid) {
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (dir == nullptr) return -1;
    int n = 0;
    while (readdir(dir) != nullptr) ++n;
    closedir(dir);
    return n - 2;
}

TEST(Reload, TheNextPassDrawsTheNewFileAndABrokenOneIsKeptOut) {
    const std::string european = "date_order = DD.MM.YYYY\nclock = 12h\n";
    const Look wanted = look_started_with(european);
    ASSERT_FALSE(wanted.date.empty());

    TempSimRoot root;
    write_test_camera(root, kStream1);
    // A boot loader that left its time, and a clock that lost its own: the
    // clock is taken over at start.
    root.write_file("proc/device-tree/fastosd_last_secs", kBootLoaderSeconds);
    root.write_file("sim/clock", "0");
    RunningProgram p("stampel", kFreeType, {"STAMPEL_SIM_ROOT=" + root.path()});
    RequestLogFollower log(root.path());
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= 2; }, 10000)) << p.out_so_far();
    const Look before = look_of(root, shown_passes(&log).back());
    const std::string clock_commands = root.read_file("var/log/date.log");
    ASSERT_TRUE(before.date != wanted.date);
    ASSERT_NE(before.time_width, wanted.time_width);

    root.write_file("etc/stampel.conf", european);
    p.send_signal(SIGHUP);
    const std::string in_force = "Reload: the configuration of /etc/stampel.conf is in force\n";
    ASSERT_TRUE(wait_until([&] { return contains(p.out_so_far(), in_force); }, 5000)) << p.out_so_far();
    // Every pass from the one after the reload on draws the new file.
    const size_t at_reload = shown_passes(&log).size();
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= at_reload + 1; }, 5000));
    EXPECT_EQ(shown_passes(&log)[at_reload].area_number(kTextTime, "width"), wanted.time_width);
    EXPECT_TRUE(look_of(root, shown_passes(&log)[at_reload]).date == wanted.date);

    // A file with a problem: said as at start, and the running one is kept.
    root.write_file("etc/stampel.conf", "date_order = YYYY-MM-DD\nclock = 13h\n");
    p.send_signal(SIGHUP);
    const std::string kept = "/etc/stampel.conf:2: clock: bad value \"13h\", expected 24h or 12h; the default is used\n"
                             "Reload: /etc/stampel.conf has problems; the running configuration is kept\n";
    ASSERT_TRUE(wait_until([&] { return contains(p.out_so_far(), kept); }, 5000)) << p.out_so_far();
    const size_t at_refusal = shown_passes(&log).size();
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= at_refusal + 2; }, 5000));
    EXPECT_EQ(shown_passes(&log).back().area_number(kTextTime, "width"), wanted.time_width);
    EXPECT_TRUE(look_of(root, shown_passes(&log).back()).date == wanted.date);

    p.send_signal(SIGTERM);
    const ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0) << r.out;
    // The clock was left as start-up set it; the overlay was never hidden
    // before the end.
    EXPECT_EQ(root.read_file("var/log/date.log"), clock_commands);
    EXPECT_EQ(split_lines(clock_commands).size(), 1u);
    const std::vector<LoggedRequest> inserts = requests_named(read_request_log(root.path()), "set_overlay_insert");
    ASSERT_GE(inserts.size(), 2u);
    for (size_t i = 0; i + 1 < inserts.size(); ++i) EXPECT_EQ(inserts[i].number("enable") & 1, 1) << i;
    EXPECT_EQ(inserts.back().number("enable") & 1, 0);
    EXPECT_EQ(count_of(r.out, "Caught singnal"), 1) << r.out;
}

// The places of a pass's areas (the time's aside, whose size follows its
// digits), as "area:x,y" words.
std::string places_of(const LoggedRequest& pass) {
    std::string places;
    for (int area = 0; area < 11; ++area) {
        if (pass.area_number(area, "enable") != 1) continue;
        places += std::to_string(area) + ":" + std::to_string(pass.area_number(area, "start_x")) + "," +
                  std::to_string(pass.area_number(area, "start_y")) + " ";
    }
    return places;
}

// In the same-as-fast-OSD mode the 12-hour clock moves the readings and
// their pictures left: after a reload every area stands where a daemon
// started with the file puts it, pictures that did not change included.
TEST(Reload, EveryAreaMovesWithTheReloadedLayout) {
    std::string wanted;
    {
        TempSimRoot reference;
        write_test_camera(reference, kStream1);
        reference.write_file("etc/stampel.conf", "clock = 12h\n");
        RunningProgram p("stampel", {"-r", "-s", "1"}, {"STAMPEL_SIM_ROOT=" + reference.path()});
        RequestLogFollower log(reference.path());
        ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= 2; }, 10000)) << p.out_so_far();
        wanted = places_of(shown_passes(&log).back());
        p.send_signal(SIGTERM);
        EXPECT_FALSE(contains(p.wait().out, "clock: the glyph set"));
    }
    TempSimRoot root;
    write_test_camera(root, kStream1);
    RunningProgram p("stampel", {"-r", "-s", "1"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    RequestLogFollower log(root.path());
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= 2; }, 10000)) << p.out_so_far();
    ASSERT_NE(places_of(shown_passes(&log).back()), wanted);
    root.write_file("etc/stampel.conf", "clock = 12h\n");
    p.send_signal(SIGHUP);
    ASSERT_TRUE(wait_until([&] { return contains(p.out_so_far(), "Reload: the configuration"); }, 5000));
    const size_t at_reload = shown_passes(&log).size();
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= at_reload + 1; }, 5000));
    EXPECT_EQ(places_of(shown_passes(&log)[at_reload]), wanted);
    p.send_signal(SIGTERM);
    EXPECT_EQ(p.wait().exit_status, 0);
}

// A hundred reloads in ten seconds, the tenth of them of a broken file, in
// the same-as-fast-OSD mode (a pass every 500 ms): every pass on time, no
// request to hide, the clock untouched, and the daemon's resident memory
// and descriptors as they were after the first ten.
TEST(Reload, AHundredReloadsInTenSecondsKeepThePassesOnTime) {
    TempSimRoot root;
    write_test_camera(root, kStream1);
    RunningProgram p("stampel", {"-r", "-s", "1"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    RequestLogFollower log(root.path());
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= 2; }, 10000)) << p.out_so_far();
    const size_t first_pass = shown_passes(&log).size();
    const std::string clock_commands = root.read_file("var/log/date.log");
    const char* const files[] = {"date_order = YYYY-MM-DD\nclock = 24h\n", "date_order = MM/DD/YYYY\nclock = 24h\n",
                                 "clock = 25h\n"};
    const auto start = std::chrono::steady_clock::now();
    long long memory_kb = -1;
    int descriptors = -1;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE("reload " + std::to_string(i));
        // A schedule of one reload every 100 ms, not a wait for a condition.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * i));
        root.write_file("etc/stampel.conf", files[i % 10 == 9 ? 2 : i % 2]);
        const int said = count_of(p.out_so_far(), "Reload: ");
        p.send_signal(SIGHUP);
        ASSERT_TRUE(wait_until([&] { return count_of(p.out_so_far(), "Reload: ") > said; }, 5000)) << p.out_so_far();
        if (i == 9) {
            memory_kb = status_field_kb(p.pid(), "VmRSS");
            descriptors = open_descriptors(p.pid());
        }
    }
    // Two pages of slack for the stack and the C library's buffers; a
    // reload that kept a stamp's worth would pass it long before the end.
    // AddressSanitizer keeps freed blocks in quarantine, so resident memory
    // says nothing there (its leak check does).
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(status_field_kb(p.pid(), "VmRSS"), memory_kb + 8);
#else
    (void)memory_kb;
#endif
    EXPECT_EQ(open_descriptors(p.pid()), descriptors);
    p.send_signal(SIGTERM);
    const ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Reload: the configuration of /etc/stampel.conf is in force\n"), 90);
    EXPECT_EQ(count_of(r.out, "Reload: /etc/stampel.conf has problems; the running configuration is kept\n"), 10);
    EXPECT_EQ(root.read_file("var/log/date.log"), clock_commands);
    std::vector<LoggedRequest> inserts = requests_named(read_request_log(root.path()), "set_overlay_insert");
    for (size_t i = 0; i + 1 < inserts.size(); ++i) EXPECT_EQ(inserts[i].number("enable") & 1, 1) << i;
    // An emulator's timing says nothing of a device's: there a reload that
    // reads the glyph sets again can delay a pass past its period.
    const char* emulator = getenv("STAMPEL_TEST_EMULATOR");
    if (emulator == nullptr || emulator[0] == '\0') EXPECT_TRUE(passes_follow_period(inserts, first_pass, 500));
}

// A hang-up that comes while the daemon starts waits for the loop: the
// daemon goes on, and reads the file (here: none) once its loop runs.
TEST(Reload, AHangUpDuringStartUpIsTakenOnceTheLoopRuns) {
    TempSimRoot root;
    write_test_camera(root, kStream1);
    RunningProgram p("stampel", {"-r", "-s", "1"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    // Once the program holds its signals (under an emulator, whose mask /proc
    // shows instead, once it printed its first line).
    const char* emulator = getenv("STAMPEL_TEST_EMULATOR");
    if (emulator != nullptr && emulator[0] != '\0') {
        ASSERT_TRUE(wait_until([&] { return !p.out_so_far().empty(); }, 5000));
    } else {
        ASSERT_TRUE(wait_until([&] { return (status_field_hex(p.pid(), "SigBlk") >> (SIGHUP - 1)) & 1; }, 5000));
    }
    p.send_signal(SIGHUP);
    RequestLogFollower log(root.path());
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= 2; }, 10000)) << p.out_so_far();
    p.send_signal(SIGTERM);
    const ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Reload: no /etc/stampel.conf; the defaults are in force\n"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "Caught singnal"), 1) << r.out;
}

// The camera name that another program sets with stampel-set shows at the
// next pass as the same name from the configuration file would, and its
// file removed gives the boot loader's id back.
TEST(PushedValues, ANameSetWithTheToolShowsAtTheNextPass) {
    const Look wanted = look_started_with("camera_name = Gate 3\n");
    ASSERT_FALSE(wanted.camera_id.empty());

    TempSimRoot root;
    write_test_camera(root, kStream1);
    root.write_file("proc/device-tree/fastosd_last_secs", kBootLoaderSeconds);
    RunningProgram p("stampel", kFreeType, {"STAMPEL_SIM_ROOT=" + root.path()});
    RequestLogFollower log(root.path());
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= 2; }, 10000)) << p.out_so_far();
    const Look before = look_of(root, shown_passes(&log).back());
    ASSERT_TRUE(before.camera_id != wanted.camera_id);

    const ProgramResult set = run_program("stampel-set", {"camera_name", "Gate 3"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    ASSERT_EQ(set.exit_status, 0) << set.err;
    // A pass may have been under way when the file was renamed; the one
    // after it shows the name.
    const size_t at_rename = shown_passes(&log).size();
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= at_rename + 2; }, 5000));
    EXPECT_TRUE(look_of(root, shown_passes(&log)[at_rename + 1]).camera_id == wanted.camera_id);

    root.remove("run/stampel/values/camera_name");
    const size_t at_removal = shown_passes(&log).size();
    ASSERT_TRUE(wait_until([&] { return shown_passes(&log).size() >= at_removal + 2; }, 5000));
    EXPECT_TRUE(look_of(root, shown_passes(&log)[at_removal + 1]).camera_id == before.camera_id);

    p.send_signal(SIGTERM);
    const ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0) << r.out;
    // Nothing said for good values.
    EXPECT_FALSE(contains(r.out, "/run/stampel/values")) << r.out;
}

}  // namespace
