// SPDX-License-Identifier: MIT
//
// Taking stampel.conf at start: where it is found, what a bad line does to
// the daemon, the check without a camera, and the glyph sets' refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>

#include "control/command_line.h"
#include "control/config_start.h"
#include "control/daemon_state.h"
#include "core/stamp.h"
#include "support/fastosd_resources.h"
#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

std::vector<std::string> env_for(const TempSimRoot& root) { return {"STAMPEL_SIM_ROOT=" + root.path()}; }

TEST(ConfigStart, CheckModeExitsWithTheFilesVerdictWithoutACamera) {
    unsetenv("STAMPEL_SIM_ROOT");
    TempSimRoot files;
    files.write_file("good.conf", "# European\ndate_order = DD.MM.YYYY\ntime_zone = CET-1CEST,M3.5.0,M10.5.0/3\n");
    files.write_file("bad.conf", "date_order = DD.MM.YYYY\nclock = 13h\nshow_sky = on\n");
    const std::string good = files.path() + "/good.conf";
    const std::string bad = files.path() + "/bad.conf";

    ProgramResult r = run_program("stampel", {"--check-config", good});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, good + ": no problems found\n");

    r = run_program("stampel", {"--check-config", bad});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, bad + ":2: clock: bad value \"13h\", expected 24h or 12h; the default is used\n" + bad +
                         ":3: show_sky: unknown key; ignored\n");

    // The example installed with the documentation checks clean, and so
    // does it with every key's line uncommented.
    const std::string example = std::string(STAMPEL_SOURCE_DIR) + "/docs/examples/stampel.conf";
    r = run_program("stampel", {"--check-config", example});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    std::string uncommented;
    int keys = 0;
    {
        std::ifstream in(example);
        const std::regex key_line("#[a-z_0-9x]+ = .*");
        for (std::string line; std::getline(in, line);) {
            const bool key = std::regex_match(line, key_line);
            keys += key ? 1 : 0;
            uncommented += (key ? line.substr(1) : line) + "\n";
        }
    }
    EXPECT_EQ(keys, 21);
    files.write_file("example.conf", uncommented);
    r = run_program("stampel", {"--check-config", files.path() + "/example.conf"});
    EXPECT_EQ(r.exit_status, 0) << r.out;

    r = run_program("stampel", {"--check-config", files.path() + "/none.conf"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("Cannot read the configuration file"), std::string::npos) << r.out;
}

TEST(ConfigStart, DaemonSaysBadLinesAndRunsOnWithTheFileWhereverItIs) {
    TempSimRoot root;
    root.write_file("dev/iav", driver_config());
    // Without a file nothing is said about one.
    ProgramResult plain = run_program("stampel", {"-c", "1"}, env_for(root));
    EXPECT_EQ(plain.exit_status, 0);
    EXPECT_EQ(plain.out.find("stampel.conf"), std::string::npos) << plain.out;

    root.write_file("etc/stampel.conf", "clock = 12h\nmoon = off\n");
    ProgramResult r = run_program("stampel", {"-c", "1"}, env_for(root));
    EXPECT_EQ(r.exit_status, 0);
    // Named as the daemon knows it, as every path of the camera.
    const std::string said = "/etc/stampel.conf:2: moon: unknown key; ignored\n";
    EXPECT_NE(r.out.find("qz_adc_channel_num:1\n" + said), std::string::npos) << r.out;
    // The start-up goes on as without the file.
    EXPECT_NE(r.out.find("****stampel_cpio disabale iav check ok!!!\n"), std::string::npos) << r.out;

    // --config names another file; /etc/stampel.conf is then not read.
    root.write_file("other.conf", "camera_name =\n");
    r = run_program("stampel", {"--config", root.path() + "/other.conf", "-c", "1"}, env_for(root));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find("other.conf:1: camera_name: bad value"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("moon: unknown key"), std::string::npos) << r.out;
}

class GlyphRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_daemon_state();
        root.use_in_process();
    }
    void TearDown() override { reset_daemon_state(); }
    TempSimRoot root;
};

TEST_F(GlyphRefusalTest, CharactersTheGlyphSetLacksAreRefusedKeyByKey) {
    // Digits, "/", ":", "-", " ", "W" and upper case: no "." and no lower case.
    std::vector<TestGlyph> glyphs = standard_test_glyphs(16, 32);
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(), [](const TestGlyph& g) { return g.code == '.'; }),
                 glyphs.end());
    write_test_glyph_set(root, 3, glyphs);
    root.write_file("etc/stampel.conf",
                    "date_order = DD.MM.YYYY\nclock = 12h\ncamera_name = GATE 3\n");
    Stamp stamp = default_stamp();
    testing::internal::CaptureStdout();
    load_stamp_configuration(&stamp);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string path = "/etc/stampel.conf";
    EXPECT_EQ(out, path + ": date_order: the glyph set for 1920x1080 has no character \".\"; the default is used\n");
    EXPECT_EQ(stamp.config.date_order, DateOrder::kMonthDayYear);
    EXPECT_TRUE(stamp.config.twelve_hour);
    EXPECT_TRUE(stamp.config.name_set);

    root.write_file("etc/stampel.conf", "date_order = YYYY-MM-DD\ncamera_name = Tor S\xc3\xbc" "d\n");
    testing::internal::CaptureStdout();
    load_stamp_configuration(&stamp);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, path + ": camera_name: the glyph set for 1920x1080 has no character \"o\"; the default is used\n");
    EXPECT_EQ(stamp.config.date_order, DateOrder::kYearMonthDay);
    EXPECT_FALSE(stamp.config.name_set);

    // The FreeType mode draws from the font: nothing is refused there.
    stamp.mode = ComposeMode::kFreeType;
    testing::internal::CaptureStdout();
    load_stamp_configuration(&stamp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(stamp.config.name_set);
}

}  // namespace
