// SPDX-License-Identifier: MIT
//
// The daemon in its same-as-fast-OSD mode, end to end against a simulator root.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/fastosd_resources.h"
#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A camera still in the boot-time file system unless `in_boot_fs` is false.
void write_camera(const TempSimRoot& root, const std::string& boot_mode, bool in_boot_fs) {
    write_test_camera_properties(root);
    if (!in_boot_fs) root.remove("etc/inittab");
    root.write_file("dev/iav", driver_config({"stream 1 2 1920 1080"}));
    root.write_file("proc/device-tree/fastosd_last_secs", "1615233711");
    // A clock that lost its time: the daemon sets it at the start, and the
    // passes' seconds begin there (the host's clock, which reads later,
    // would be left alone with its seconds falling anywhere).
    root.write_file("sim/clock", "0");
    root.write_file("proc/device-tree/kx_boot_mode", boot_mode);
    write_test_glyph_set(root, 3, standard_test_glyphs(16, 48));
    write_test_icons(root, "osd_res_8bit_1920_1080");
}

// After the first submission the tick slows from 10 ms to 500 ms.
TEST(FastOsdDaemon, SlowsTheTickToHalfASecondAfterTheFirstSubmission) {
    TempSimRoot root;
    write_camera(root, "0", true);
    RunningProgram p("stampel", {"-r", "-s", "1"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    RequestLogFollower log(root.path());
    ASSERT_TRUE(wait_until([&] { return log.named("set_overlay_insert").size() >= 5; }, 6000));
    p.send_signal(SIGTERM);
    ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0);
    std::vector<LoggedRequest> sent = requests_named(read_request_log(root.path()), "set_overlay_insert");
    ASSERT_GE(sent.size(), 4u);
    // A 10 ms expiry that came during the first pass may start one more pass
    // at once; from then on passes are half a second apart.
    EXPECT_TRUE(passes_follow_period(sent, 2, 500));
    // The last request hides the overlay again.
    EXPECT_EQ(sent.back().number("enable"), 0);
    EXPECT_EQ(sent.front().number("enable"), 1);
    EXPECT_EQ(sent.front().area_number(7, "enable"), 1);
    EXPECT_FALSE(contains(r.out, "failed")) << r.out;
}

// Outside the boot-time file system with boot mode 1 the daemon ends from
// inside the tick and leaves the overlay shown.
TEST(FastOsdDaemon, LeavesTheOverlayShownWhenTheBootModeEndsIt) {
    TempSimRoot root;
    write_camera(root, "1", false);
    ProgramResult r = run_program("stampel", {"-r", "-s", "1"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    EXPECT_EQ(r.exit_status, 0);
    const std::string tail =
        "stampel_cpio_free_resource\n"
        "*****Not in cpio fs and not auto mode,stampel_cpio auto mode exit,byebye\n";
    EXPECT_TRUE(ends_with(r.out, tail)) << r.out;
    // The first tick ends the process before composing anything; the record
    // of stream 1 is never sent a disable request.
    EXPECT_TRUE(requests_named(read_request_log(root.path()), "set_overlay_insert").empty());
}

}  // namespace
