// SPDX-License-Identifier: MIT
//
// Both modes at every resolution they draw, against a driver that checks
// each record as a careful one does (the simulator's strict checks): every
// record is taken, and every area the daemon shows lies inside its frame and
// holds pixels. The layouts of the two smaller and the largest resolution
// pass the frame's edges; the daemon cuts them there.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

// A stream id and its frame size: written to dev/iav as "stream <id> 2 <width> <height>" and used
// as the bound for every area shown on that stream.
struct Frame {
    long stream, width, height;
};

// One daemon run: a label for the trace, options added after "-r -s <ids>", and the streams with
// their frames.
struct ModeRun {
    const char* what;
    std::vector<std::string> mode;  // extra options
    std::vector<Frame> frames;
};

// Builds a root with stampel-mkroot, replaces its driver description, and runs the daemon until
// every frame's stream has been shown at least twice. It then checks every insert record in the
// log.
void run_and_check(const ModeRun& run) {
    TempSimRoot root;
    const ProgramResult made = root.made_by([&] { return run_program("stampel-mkroot", {root.path()}); });
    ASSERT_EQ(made.exit_status, 0) << made.out << made.err;
    std::string driver;
    std::string streams;
    for (const Frame& f : run.frames) {
        driver += "stream " + std::to_string(f.stream) + " 2 " + std::to_string(f.width) + " " +
                  std::to_string(f.height) + "\n";
        // The ids joined by commas, e.g. frames 0, 1 and 2 give "0,1,2".
        streams += (streams.empty() ? "" : ",") + std::to_string(f.stream);
    }
    root.write_file("dev/iav", driver);

    std::vector<std::string> args = {"-r", "-s", streams};
    args.insert(args.end(), run.mode.begin(), run.mode.end());
    RunningProgram p("stampel", args, {"STAMPEL_SIM_ROOT=" + root.path()});
    RequestLogFollower log(root.path());
    auto shown_of_each = [&] {
        std::vector<int> shown(8, 0);
        for (const LoggedRequest& q : log.named("set_overlay_insert"))
            if (q.result == 0 && q.number("enable") == 1) shown[q.number("id") & 7]++;
        for (const Frame& f : run.frames)
            if (shown[f.stream] < 2) return false;
        return true;
    };
    // The daemon is stopped before the assertion, so a timeout still reports its whole output
    // after it exits.
    const bool passed_twice = wait_until(shown_of_each, 15000);
    p.send_signal(SIGTERM);
    const ProgramResult r = p.wait();
    ASSERT_TRUE(passed_twice) << r.out;
    EXPECT_EQ(r.exit_status, 0) << r.out;

    // The log is read again after exit, so records made after the wait are checked too. Every
    // insert, enabled or not, must have been taken (result 0).
    for (const LoggedRequest& q : requests_named(read_request_log(root.path()), "set_overlay_insert")) {
        ASSERT_EQ(q.result, 0) << q.line;
        if (q.number("enable") != 1) continue;
        const Frame* frame = nullptr;
        for (const Frame& f : run.frames)
            if (f.stream == q.number("id")) frame = &f;
        ASSERT_NE(frame, nullptr) << q.line;
        // Only enabled areas are checked: each must be non-empty and end at or before its frame's
        // right and bottom edges.
        for (int area = 0; area < 12; ++area) {
            if (q.area_number(area, "enable") != 1) continue;
            SCOPED_TRACE(std::to_string(frame->width) + "x" + std::to_string(frame->height) + " area " +
                         std::to_string(area));
            EXPECT_LE(q.area_number(area, "start_x") + q.area_number(area, "width"), frame->width);
            EXPECT_LE(q.area_number(area, "start_y") + q.area_number(area, "height"), frame->height);
            EXPECT_GT(q.area_number(area, "width"), 0);
            EXPECT_GT(q.area_number(area, "height"), 0);
        }
    }
}

TEST(StrictDriver, EveryModeAtEveryResolutionIsTaken) {
    const std::vector<Frame> three = {{0, 1920, 1080}, {1, 1280, 720}, {2, 848, 480}};
    const std::vector<Frame> largest = {{0, 2496, 1872}};
    const ModeRun runs[] = {
        {"same as the boot loader", {}, three},
        {"same as the boot loader, largest", {}, largest},
        {"FreeType", {"-f", "0"}, three},
        {"FreeType, largest", {"-f", "0"}, largest},
    };
    for (const ModeRun& run : runs) {
        SCOPED_TRACE(run.what);
        // A fatal assertion in the helper only returns from it; this stops the loop there.
        ASSERT_NO_FATAL_FAILURE(run_and_check(run));
    }
}

}  // namespace
