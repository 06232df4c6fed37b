// SPDX-License-Identifier: MIT
//
// Taking stampel.conf at start: where it is found, what a bad line does to
// the daemon, the check without a camera, and the glyph sets' refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "control/command_line.h"
#include "control/config_start.h"
#include "control/daemon_state.h"
#include "core/posix_tz.h"
#include "core/stamp.h"
#include "support/fastosd_resources.h"
#include "support/request_log.h"
#include "support/sim_root.h"
#include "support/zone_file.h"

namespace {

std::vector<std::string> env_for(const TempSimRoot& root) { return {"STAMPEL_SIM_ROOT=" + root.path()}; }

// Glyph sets of 8-pixel cells for every resolution, the boot loader's
// properties and a clock that stands at 07/14/2026 18:29:59: a root whose
// default texts fit every stream.
void write_narrow_glyph_sets(const TempSimRoot& root) {
    write_test_camera_properties(root);
    root.write_file("sim/clock", "1784053799\n");
    for (int file_number = 1; file_number <= 4; file_number++)
        write_test_glyph_set(root, file_number, standard_test_glyphs(8, 16));
}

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
    EXPECT_EQ(keys, 27);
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

// The configuration requests on the command line: what each answers and
// with which status, before and without the driver.
TEST(ConfigStart, ConfigurationRequestsNeedTheirArgumentsAndNeverOpenTheDriver) {
    TempSimRoot root;
    // A driver that is there: the daemon's start-up would open it and log
    // its requests, which none of these may do.
    root.write_file("dev/iav", driver_config({"stream 1 2 1920 1080"}));
    write_narrow_glyph_sets(root);
    root.write_file("good.conf", "clock = 12h\n");
    root.write_file("etc/stampel.conf", "date_order = YYYY-MM-DD\n");
    const std::string good = root.path() + "/good.conf";
    const std::string usage = "usage: stampel --check-config FILE [--root DIR] [options]\n"
                              "       stampel --print-config [FILE] [--root DIR] [options]\n";
    struct Case {
        std::vector<std::string> args;
        int exit_status;
        std::string out;      // what standard output starts with
        std::string err;      // what standard error starts with
    };
    const Case cases[] = {
        {{"--check-config"}, 2, "", "stampel: --check-config needs a FILE\n" + usage},
        {{"-r", "-s", "1", "--check-config"}, 2, "", "stampel: --check-config needs a FILE\n" + usage},
        {{"--check-config", "--root", root.path()}, 2, "", "stampel: --check-config needs a FILE\n" + usage},
        {{"--check-config", ""}, 2, "", "stampel: --check-config needs a FILE\n" + usage},
        {{"--root", root.path()}, 2, "", "stampel: --root goes with --check-config or --print-config\n" + usage},
        {{"--check-config", good, "--root", ""}, 2, "", "stampel: --root needs a DIR\n" + usage},
        {{"--check-config", good}, 0, good + ": no problems found\n", ""},
        // The options' own lines go to standard error: the verdict stands alone.
        {{"-c", "1", "--check-config", good}, 0, good + ": no problems found\n", "qz_adc_channel_num:1\n"},
        {{"--check-config", good, "-c", "9"}, 2, "", "Invalid adc channel num"},
        // The file the daemon would read (under the simulator's root), FILE
        // as the next word or after "=", and -q.
        {{"--print-config"}, 0, "# The configuration in force\ndate_order = YYYY-MM-DD\n# defaults\n", ""},
        {{"--print-config", good}, 0, "# The configuration in force\nclock = 12h\n# defaults\n", ""},
        {{"--print-config=" + good}, 0, "# The configuration in force\nclock = 12h\n# defaults\n", ""},
        {{"--config", good, "--print-config", "-q"}, 0,
         "# The configuration in force\nclock = 12h\nlog_level = quiet\n# defaults\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " ... " + c.args.back());
        ProgramResult r = run_program("stampel", c.args, env_for(root));
        EXPECT_EQ(r.exit_status, c.exit_status);
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
        // The driver was never opened: it would have logged its requests.
        EXPECT_FALSE(root.exists("var/iav/requests.log"));
    }
}

// What --print-config prints is a configuration file that --check-config
// accepts, and that, printed again, reads back to the same configuration.
TEST(ConfigStart, PrintedConfigurationChecksCleanAndPrintsTheSame) {
    unsetenv("STAMPEL_SIM_ROOT");
    TempSimRoot files;
    files.write_file("in.conf",
                     "# a camera by the gate\ndate_order = DD.MM.YYYY\nclock = 12h\n"
                     "time_zone = CET-1CEST,M3.5.0,M10.5.0/3\ntemperature_unit = C\nshow_moon = off\n"
                     "camera_name = Tor S\xc3\xbc" "d\ntext_color = #FFCC00\noutline_width = 2\n"
                     "pixel_size_1280x720 = 24\nlog_level = quiet\nclock = 24h\n");
    ProgramResult printed = run_program("stampel", {"--print-config", files.path() + "/in.conf"});
    ASSERT_EQ(printed.exit_status, 0) << printed.err;
    // The file's own problems go to standard error, not into the output.
    EXPECT_NE(printed.err.find("clock: overrides line 3"), std::string::npos) << printed.err;
    EXPECT_NE(printed.out.find("\ncamera_name = Tor S\xc3\xbc" "d\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("\nlog_level = quiet\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("# defaults\nclock = 24h\n"), std::string::npos) << printed.out;
    files.write_file("printed.conf", printed.out);
    const std::string again = files.path() + "/printed.conf";
    ProgramResult checked = run_program("stampel", {"--check-config", again});
    EXPECT_EQ(checked.exit_status, 0);
    EXPECT_EQ(checked.out, again + ": no problems found\n");
    ProgramResult reprinted = run_program("stampel", {"--print-config", again});
    EXPECT_EQ(reprinted.exit_status, 0);
    EXPECT_EQ(reprinted.out, printed.out);
    EXPECT_EQ(reprinted.err, "");

    // Without a file: the defaults, every key of the table once.
    files.write_file("empty.conf", "");
    ProgramResult defaults = run_program("stampel", {"--print-config", files.path() + "/empty.conf"});
    EXPECT_EQ(defaults.out.rfind("# The configuration in force\n# defaults\ndate_order = MM/DD/YYYY\n", 0), 0u)
        << defaults.out;
}

// --check-config with a root reads the glyph sets and lays the texts out as
// the daemon would at start.
TEST(ConfigStart, CheckWithARootSaysMissingGlyphSetsAndTextsPastTheEdge) {
    unsetenv("STAMPEL_SIM_ROOT");
    TempSimRoot root;
    write_narrow_glyph_sets(root);
    root.remove("etc/init.d/Qirel_Res/ttf/1_f_m.bin");
    root.remove("etc/init.d/Qirel_Res/ttf/4_f_i.bin");
    root.write_file("short.conf", "camera_name = GATE 3\n");
    // 105 characters of 8 pixels: 840 pixels, past the right edge from x 640
    // of a 1280-pixel stream and from x 420 of an 848-pixel one, not from x
    // 960 of a 1920-pixel one.
    const std::string name = "GATE " + std::string(100, 'X');
    root.write_file("long.conf", "camera_name = " + name + "\n");
    root.write_file("lacks.conf", "camera_name = Gate\n");
    const std::string path = root.path();

    ProgramResult r = run_program("stampel", {"--check-config", path + "/short.conf", "--root", path});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, path + "/short.conf: the glyph set for 848x480 cannot be read: a stream of that size is "
                            "hidden\n" +
                         path + "/short.conf: the glyph set for 2496x1872 cannot be read: a stream of that size "
                                "is hidden\n");

    // With every set there, the short name checks clean; the long one is
    // said where it passes the edge only.
    write_narrow_glyph_sets(root);
    r = run_program("stampel", {"--check-config", path + "/short.conf", "--root", path});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(r.out, path + "/short.conf: no problems found\n");

    r = run_program("stampel", {"--check-config", path + "/long.conf", "--root", path});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, path + "/long.conf: the camera id \"" + name + "\" is 840 pixels wide at x 640: it passes the "
                            "right edge of a 1280x720 stream and is moved left onto it\n" +
                         path + "/long.conf: the camera id \"" + name + "\" is 840 pixels wide at x 420: it passes "
                                "the right edge of a 848x480 stream and is moved left onto it\n");

    // A key a set lacks characters for is refused as at start; the
    // simulator's root is the root when --root is not given.
    r = run_program("stampel", {"--check-config", path + "/lacks.conf"}, env_for(root));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find(path + "/lacks.conf: camera_name: the glyph set for 1920x1080 has no character \"a\"; "
                                "the default is used\n"),
              std::string::npos)
        << r.out;
    // Without a root only the file is read.
    r = run_program("stampel", {"--check-config", path + "/lacks.conf"});
    EXPECT_EQ(r.exit_status, 0) << r.out;

    // The boot loader's id is laid out too when no name replaces it: a
    // character the sets lack leaves the text out of every stream.
    root.write_file("proc/device-tree/kx_camraidstr", "Cam01");
    r = run_program("stampel", {"--check-config", path + "/short.conf", "--root", path});
    EXPECT_EQ(r.exit_status, 0) << r.out;  // the name replaces the id
    r = run_program("stampel", {"--check-config", path + "/lacks.conf", "--root", path});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find(path + "/lacks.conf: the glyph set for 1280x720 has no character \"a\" of the camera id "
                                "\"Cam01\": the text is left out\n"),
              std::string::npos)
        << r.out;
}

// In the FreeType mode the check puts the font in force and measures each
// text against its box at each resolution.
TEST(ConfigStart, CheckWithARootInTheFreeTypeModeMeasuresTextsInTheirBoxes) {
    unsetenv("STAMPEL_SIM_ROOT");
    TempSimRoot root;
    write_test_camera(root, {});
    // The texts of one instant: 07/14/2026 18:29:59.
    root.write_file("sim/clock", "1784053799\n");
    const std::string path = root.path();
    // DejaVu Sans is wider than the layouts' font: at 38 pixels the date
    // passes its 192-pixel box at 2496x1872 by a few pixels.
    root.write_file("wide.conf", "camera_name = Gate 3\n");
    root.write_file("short.conf", "camera_name = Gate 3\npixel_size_2496x1872 = 36\n");
    const std::string name = "Gate " + std::string(60, 'X');
    root.write_file("long.conf", "camera_name = " + name + "\npixel_size_2496x1872 = 36\n");

    ProgramResult r = run_program("stampel", {"-f", "0", "--check-config", path + "/short.conf", "--root", path});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(r.out, path + "/short.conf: no problems found\n");
    r = run_program("stampel", {"-f", "0", "--check-config", path + "/wide.conf", "--root", path});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out.rfind(path + "/wide.conf: the date \"07/14/2026\" is ", 0), 0u) << r.out;
    EXPECT_TRUE(ends_with(r.out, " pixels wide at 38 pixels a character's height, more than its 192-pixel box at "
                                 "2496x1872: it is cut or goes on below\n"))
        << r.out;

    // The name's wide box holds no 65 characters at any size.
    r = run_program("stampel", {"-f", "0", "--check-config", path + "/long.conf", "--root", path});
    EXPECT_EQ(r.exit_status, 1);
    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;  // the date fits at 36 pixels
    for (const char* size : {"1920x1080", "1280x720", "848x480", "2496x1872"}) {
        SCOPED_TRACE(size);
        const std::regex said(std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                              "/long.conf: the camera id \"" + name +
                              "\" is [0-9]+ pixels wide at [0-9]+ pixels a character's height, more than its "
                              "[0-9]+-pixel box at " + size + ": it is cut or goes on below");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return std::regex_match(l, said); }),
                  1);
    }

    // A font that cannot be had is said once, not for every text, after the
    // library's own line, as the daemon would say it.
    r = run_program("stampel", {"-f", "0", "-l", "/fonts/none.ttf", "--check-config", path + "/short.conf", "--root",
                                path});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "Error 1! The font file " + path + "/fonts/none.ttf could not be opened or read, or it is "
                     "broken.\n" + path + "/short.conf: the font /fonts/none.ttf cannot render the texts: none is "
                     "drawn\n");
}

// A quiet log leaves out the clock line of every pass and says a text moved
// onto the right edge once; the default says both on every pass.
TEST(ConfigStart, QuietLogSaysALastingWarningOnceAndNoClockLines) {
    TempSimRoot root;
    write_test_camera_properties(root);
    root.write_file("dev/iav", driver_config({"stream 0 2 848 480"}));
    // 16-pixel cells: the time passes the right edge of an 848-pixel stream.
    write_test_glyph_set(root, 1, standard_test_glyphs(16, 16));
    root.write_file("quiet.conf", "log_level = quiet\n");
    const std::string clock_line = "[update_datetime_moonphase_info:1758] g_update_stream_id:0 t:";
    const std::string moved = "****Waring Invalid off_x:";
    struct Case {
        std::vector<std::string> args;
        bool quiet;
    };
    const Case cases[] = {
        {{"-r", "-s", "0"}, false},
        {{"-r", "-s", "0", "-q"}, true},
        {{"-r", "-s", "0", "--config", root.path() + "/quiet.conf"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        root.remove("var/iav/requests.log");
        RunningProgram p("stampel", c.args, env_for(root));
        RequestLogFollower log(root.path());
        ASSERT_TRUE(wait_until([&] { return log.named("set_overlay_insert").size() >= 4; }, 8000));
        p.send_signal(SIGTERM);
        ProgramResult r = p.wait();
        EXPECT_EQ(r.exit_status, 0);
        size_t clock_lines = 0, moved_lines = 0;
        for (const std::string& line : split_lines(r.out)) {
            if (line.find(clock_line) != std::string::npos) clock_lines++;
            if (line.find(moved) != std::string::npos) moved_lines++;
        }
        if (c.quiet) {
            EXPECT_EQ(clock_lines, 0u) << r.out;
            EXPECT_EQ(moved_lines, 1u) << r.out;
        } else {
            EXPECT_GE(clock_lines, 4u) << r.out;
            EXPECT_GE(moved_lines, 4u) << r.out;
        }
        // The start and the stop say what they always say.
        EXPECT_NE(r.out.find("Run in auto upate mode.\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("stampel_cpio auto mode exit,byebye\n"), std::string::npos) << r.out;
    }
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

namespace {

// A zone's name takes the rule at the end of its zone file, from the zone
// folder (which a later line may name) or, for "system", from the TZ
// variable or /etc/localtime; without one, one line says what to write
// instead and the time is shown in UTC.
TEST(ConfigStart, TakesANamedZoneFromItsZoneFile) {
    const char* cet = "CET-1CEST,M3.5.0,M10.5.0/3";
    struct Case {
        const char* what;
        std::string conf;
        std::vector<std::pair<std::string, std::string>> files;
        const char* tz;     // the daemon's TZ, or null
        const char* rule;   // the zone taken, or null for UTC
        std::string said;
    };
    const Case cases[] = {
        {"in the default folder", "time_zone = Europe/Berlin\n",
         {{"usr/share/zoneinfo/Europe/Berlin", zone_file('2', cet)}}, nullptr, cet, ""},
        {"in a folder named after it", "time_zone = Europe/Berlin\nzoneinfo_dir = /zones\n",
         {{"zones/Europe/Berlin", zone_file('3', cet)}}, nullptr, cet, ""},
        {"missing", "time_zone = Europe/Berlin\n", {}, nullptr, nullptr,
         "time_zone = Europe/Berlin: cannot read /usr/share/zoneinfo/Europe/Berlin (No such file or directory); "
         "write the zone's POSIX TZ string instead (stampel-tz Europe/Berlin prints it on a PC with zone files); "
         "the time is shown in UTC\n"},
        {"a file without a rule", "time_zone = Asia/Tokyo\n", {{"usr/share/zoneinfo/Asia/Tokyo", zone_file('\0', "")}},
         nullptr, nullptr,
         "time_zone = Asia/Tokyo: /usr/share/zoneinfo/Asia/Tokyo holds no POSIX TZ string; write the zone's "
         "string instead (stampel-tz Asia/Tokyo prints it on a PC with zone files); the time is shown in UTC\n"},
        {"system, from /etc/localtime", "time_zone = system\n", {{"etc/localtime", zone_file('2', "JST-9")}},
         nullptr, "JST-9", ""},
        {"system, from TZ first", "time_zone = system\n", {{"etc/localtime", zone_file('2', "JST-9")}}, cet, cet,
         ""},
        {"system, from neither", "time_zone = system\n", {}, nullptr, nullptr,
         "time_zone = system: neither the TZ variable nor /etc/localtime gives a POSIX TZ string; the time is "
         "shown in UTC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_daemon_state();
        TempSimRoot root;
        root.use_in_process();
        root.write_file("etc/stampel.conf", c.conf);
        for (const auto& f : c.files) root.write_file(f.first, f.second);
        if (c.tz != nullptr) {
            setenv("TZ", c.tz, 1);
        } else {
            unsetenv("TZ");
        }
        Stamp stamp = default_stamp();
        stamp.mode = ComposeMode::kFreeType;
        testing::internal::CaptureStdout();
        load_stamp_configuration(&stamp);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
        unsetenv("TZ");
        EXPECT_EQ(stamp.config.zone_set, c.rule != nullptr);
        if (c.rule != nullptr) {
            PosixTimeZone expected{};
            ASSERT_TRUE(parse_posix_tz(c.rule, &expected));
            EXPECT_EQ(memcmp(&stamp.config.zone, &expected, sizeof expected), 0);
        }
    }
}

// A name can only name a file below the zone folder.
TEST(ConfigStart, RefusesZoneNamesThatLeaveTheZoneFolder) {
    unsetenv("STAMPEL_SIM_ROOT");
    TempSimRoot files;
    for (const char* name : {"../../etc/passwd", "/etc/localtime", "Europe/../../x", "Europe//Berlin", "Euro pe"}) {
        SCOPED_TRACE(name);
        files.write_file("zone.conf", std::string("time_zone = ") + name + "\n");
        ProgramResult r = run_program("stampel", {"--check-config", files.path() + "/zone.conf"});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.out.find("time_zone: bad value"), std::string::npos) << r.out;
    }
}

}  // namespace
