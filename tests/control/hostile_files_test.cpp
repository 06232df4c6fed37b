// SPDX-License-Identifier: MIT
//
// Files a broken update or a careless script leaves behind: a FIFO where the
// daemon reads a file, and the font emptied or replaced in place while the
// daemon renders from it. Nothing may hang the daemon (a termination signal
// is taken within a pass) or end it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/fastosd_resources.h"
#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

const std::vector<std::string> kStreams = {"stream 0 2 1280 720", "stream 1 2 1920 1080"};
const std::string kRes = "/etc/init.d/Qirel_Res/";

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

size_t submissions(const TempSimRoot& root) {
    return requests_named(read_request_log(root.path()), "set_overlay_insert").size();
}

std::string host_font(const char* name) {
    std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Rewrites a file in place (same inode), as `: > file` or `cp other file` do.
void rewrite_in_place(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(HostileFiles, AFifoInPlaceOfAFileIsSaidOnceAndHangsNothing) {
    struct Case {
        const char* what;
        bool freetype;
        std::string path;  // made a FIFO before the daemon starts
    };
    const Case cases[] = {
        {"logo", false, kRes + "osd_res_8bit_1920_1080/osdlogo-8bit.bmp"},
        {"glyph index", false, kRes + "ttf/3_f_i.bin"},
        {"time zone property", false, "/proc/device-tree/kx_time_zone"},
        {"font", true, kRes + "ttf/vector.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempSimRoot root;
        write_test_camera(root, kStreams);
        root.remove(c.path);
        ASSERT_EQ(mkfifo(root.host_path(c.path).c_str(), 0644), 0);
        std::vector<std::string> args = {"-r", "-s", "0,1"};
        if (c.freetype) args = {"-r", "-f", "0", "-s", "0,1"};
        RunningProgram p("stampel", args, {"STAMPEL_SIM_ROOT=" + root.path()});
        // Three passes of the streams, at least one of them after the first.
        EXPECT_TRUE(wait_until([&] { return p.has_exited() || submissions(root) >= 5; }, 10000)) << p.out_so_far();
        const auto sent = std::chrono::steady_clock::now();
        p.send_signal(SIGTERM);
        const ProgramResult r = p.wait(10000);
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_EQ(r.exit_status, 0) << r.out;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
        const std::string name = c.path.substr(c.path.rfind('/'));
        EXPECT_EQ(occurrences(r.out, name + " is a FIFO, not a regular file"), 1u) << r.out;
    }
}

TEST(HostileFiles, FontEmptiedOrReplacedInPlaceWhileRenderingIsReadAgain) {
    TempSimRoot root;
    write_test_camera(root, kStreams);
    const std::string font = root.host_path(kRes + "ttf/vector.ttf");
    RunningProgram p("stampel", {"-r", "-f", "0", "-s", "0,1"}, {"STAMPEL_SIM_ROOT=" + root.path()});
    auto last_time_area_enabled = [&](long long enable) {
        const std::vector<LoggedRequest> sent = requests_named(read_request_log(root.path()), "set_overlay_insert");
        return !sent.empty() && sent.back().area_number(4, "enable") == enable;
    };
    ASSERT_TRUE(wait_until([&] { return last_time_area_enabled(1); }, 10000)) << p.out_so_far();

    // Emptied in place: the texts go, the daemon stays.
    rewrite_in_place(font, "");
    EXPECT_TRUE(wait_until([&] { return p.has_exited() || last_time_area_enabled(0); }, 10000)) << p.out_so_far();
    ASSERT_FALSE(p.has_exited()) << p.out_so_far();
    // Another font copied over it: the texts come back from the new one.
    rewrite_in_place(font, host_font("DejaVuSans-Bold.ttf"));
    EXPECT_TRUE(wait_until([&] { return p.has_exited() || last_time_area_enabled(1); }, 10000)) << p.out_so_far();
    ASSERT_FALSE(p.has_exited()) << p.out_so_far();
    // Cut in the middle: still no crash.
    rewrite_in_place(font, host_font("DejaVuSans.ttf").substr(0, 300000));
    const size_t at_cut = submissions(root);
    EXPECT_TRUE(wait_until([&] { return p.has_exited() || submissions(root) >= at_cut + 4; }, 10000));
    ASSERT_FALSE(p.has_exited()) << p.out_so_far();

    p.send_signal(SIGTERM);
    const ProgramResult r = p.wait(10000);
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
}

}  // namespace
