// SPDX-License-Identifier: MIT
//
// The daemon in FreeType mode (-f 0), end to end against a simulator root
// made by stampel-mkroot.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void make_camera(const TempSimRoot& root) {
    ProgramResult made = root.made_by([&] { return run_program("stampel-mkroot", {root.path()}); });
    ASSERT_EQ(made.exit_status, 0) << made.out << made.err;
    // A clock that lost its time: the daemon sets it at the start, and the
    // passes' seconds begin there (the host's clock, which reads later, would
    // be left alone with its seconds falling anywhere).
    root.write_file("sim/clock", "0");
}

std::vector<LoggedRequest> inserts_of(const TempSimRoot& root, long stream) {
    std::vector<LoggedRequest> found;
    for (const LoggedRequest& q : requests_named(read_request_log(root.path()), "set_overlay_insert"))
        if (q.number("id") == stream) found.push_back(q);
    return found;
}

TEST(FreeTypeMode, RendersBothStreamsAndSlowsTheTickToOneSecond) {
    TempSimRoot root;
    ASSERT_NO_FATAL_FAILURE(make_camera(root));
    RunningProgram p("stampel", {"-r", "-f", "0", "-s", "0,1"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    // Four passes of stream 1: the first at once, the others a second apart.
    RequestLogFollower log(root.path());
    auto passes_of_stream1 = [&] {
        int n = 0;
        for (const LoggedRequest& q : log.named("set_overlay_insert")) n += q.number("id") == 1;
        return n;
    };
    ASSERT_TRUE(wait_until([&] { return passes_of_stream1() >= 4; }, 10000)) << p.out_so_far();
    p.send_signal(SIGTERM);
    ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_FALSE(contains(r.out, "failed!")) << r.out;
    EXPECT_TRUE(contains(r.out, "stampel_cpio auto mode exit,byebye\n")) << r.out;

    const long slot_size = (2113536 - 16384) / 8;
    const std::vector<LoggedRequest> shown = inserts_of(root, 1);
    ASSERT_GE(shown.size(), 5u);
    const LoggedRequest& first = shown.front();
    EXPECT_EQ(first.number("enable"), 1);
    // Ten areas into slot 6: five texts through the text table, the logo,
    // two items without a file (not shown), the battery and the moon.
    EXPECT_EQ(first.area_number(0, "data_offset"), 16384 + 6 * slot_size);
    for (int area = 0; area < 5; area++) {
        SCOPED_TRACE(area);
        EXPECT_EQ(first.area_number(area, "enable"), 1);
        EXPECT_EQ(first.area_number(area, "clut_offset"), 6144);
        EXPECT_EQ(first.area_number(area, "height"), 48);
    }
    EXPECT_EQ(first.area_number(5, "clut_offset"), 3072);
    EXPECT_EQ(first.area_number(6, "enable"), 0);
    EXPECT_EQ(first.area_number(7, "enable"), 0);
    EXPECT_EQ(first.area_number(8, "enable"), 1);
    EXPECT_EQ(first.area_number(8, "clut_offset"), 8192);
    EXPECT_EQ(first.area_number(9, "clut_offset"), 7168);
    long end = first.area_number(0, "data_offset");
    for (int area : {0, 1, 2, 3, 4, 5, 8, 9}) {
        EXPECT_EQ(first.area_number(area, "data_offset"), end) << area;
        end += first.area_number(area, "total_size");
    }
    EXPECT_LE(end, 16384 + 7 * slot_size);

    // Stream 0 (1280 x 720) in slot 5 with its 24-row boxes.
    const std::vector<LoggedRequest> small = inserts_of(root, 0);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(small.front().area_number(0, "data_offset"), 16384 + 5 * slot_size);
    EXPECT_EQ(small.front().area_number(4, "height"), 24);

    // After the first pass, one pass a second; the last request hides the
    // overlay on the way out. A 10 ms expiry that came while the first pass
    // ran may still start one more pass at once, so the spacing is measured
    // from the second pass on.
    EXPECT_EQ(shown.back().number("enable"), 0);
    EXPECT_TRUE(passes_follow_period(shown, 2, 1000));

    // The text table is the text colour (white) with coverage as opacity,
    // not the battery icon's palette.
    const std::string buffer = root.read_file("var/iav/overlay.buf");
    ASSERT_GE(buffer.size(), 16384u);
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        const uint8_t* entry = reinterpret_cast<const uint8_t*>(buffer.data()) + 6144 + 4 * i;
        EXPECT_EQ(entry[2], 235);                 // Y of white
        EXPECT_EQ(entry[3], i == 30 ? 0 : i);     // alpha
    }
}

// Outside the boot-time file system, with the boot mode asking the daemon
// to leave, the first pass ends it and the overlay is never hidden.
TEST(FreeTypeMode, EndsFromThePassWhenTheBootModeSaysSo) {
    TempSimRoot root;
    ASSERT_NO_FATAL_FAILURE(make_camera(root));
    root.remove("etc/inittab");
    root.write_file("proc/device-tree/kx_boot_mode", "1");
    ProgramResult r = run_program("stampel", {"-r", "-f", "0", "-s", "0,1"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    EXPECT_EQ(r.exit_status, 0);
    const std::string tail =
        "stampel_cpio_free_resource\n"
        "*****Not in cpio fs and not auto mode,stampel_cpio auto mode exit,byebye\n";
    EXPECT_TRUE(ends_with(r.out, tail)) << r.out;
    EXPECT_TRUE(requests_named(read_request_log(root.path()), "set_overlay_insert").empty());
}

}  // namespace

namespace {

// A camera name from the configuration file is UTF-8; a camera whose daemon
// runs without a locale (the "C" one) still draws it.
TEST(FreeTypeMode, Utf8CameraNameIsDrawnWithoutALocale) {
    TempSimRoot root;
    ASSERT_NO_FATAL_FAILURE(make_camera(root));
    root.write_file("etc/stampel.conf", "camera_name = Tor S\xc3\xbc" "d\n");
    RunningProgram p("stampel", {"-r", "-f", "0", "-s", "1"},
                     {"STAMPEL_SIM_ROOT=" + root.path(), "LC_ALL=C", "LANG=C"});
    RequestLogFollower log(root.path());
    const bool shown = wait_until([&] { return !log.named("set_overlay_insert").empty(); }, 10000);
    p.send_signal(SIGTERM);
    const ProgramResult r = p.wait();
    ASSERT_TRUE(shown) << r.out;
    EXPECT_FALSE(contains(r.out, "char_to_wchar error")) << r.out;
    const LoggedRequest first = inserts_of(root, 1).front();
    EXPECT_EQ(first.area_number(0, "enable"), 1) << first.line;
    EXPECT_GT(first.area_number(0, "width"), 0) << first.line;
}

}  // namespace
