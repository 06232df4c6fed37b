// SPDX-License-Identifier: MIT
//
// Taking stampel.conf at start: where it is found, what a bad line does to
// the daemon, the check without a camera, and the glyph sets' refusals.
#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_EQ(keys, 20);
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

namespace {

// A TZif file of `version` with one zone type and `rule` at its end.
std::string zone_file(char version, const std::string& rule) {
    auto header = [&] {
        std::string h = "TZif";
        h += version;
        h += std::string(15, '\0');
        for (int count : {0, 0, 0, 0, 1, 4}) h += std::string{'\0', '\0', '\0', static_cast<char>(count)};
        return h;
    };
    const std::string block = std::string(6, '\0') + "UTC" + std::string(1, '\0');
    std::string file = header() + block;
    if (version >= '2') file += header() + block + "\n" + rule + "\n";
    return file;
}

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
