// SPDX-License-Identifier: MIT

#include "core/config_file.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Read {
    StampConfig config;
    int problems;
    std::string out;
};

Read read_text(const std::string& text) {
    Read r{default_stamp_config(), 0, ""};
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    testing::internal::CaptureStdout();
    r.problems = read_stamp_config(f, "stampel.conf", &r.config);
    fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    fclose(f);
    return r;
}

// One key, each of its good values and some bad ones: a good value is taken
// silently; a bad one is said with file, line and key, and the default stays.
struct KeyCase {
    const char* line;
    bool good;
    bool (*holds)(const StampConfig&);  // what the line must leave
};

TEST(ConfigFile, EachKeyTakesItsValuesAndRefusesBadOnes) {
    const StampConfig d = default_stamp_config();
    EXPECT_EQ(d.date_order, DateOrder::kMonthDayYear);
    EXPECT_FALSE(d.twelve_hour);
    EXPECT_FALSE(d.zone_set);
    EXPECT_EQ(d.units, TemperatureUnits::kBoth);
    for (bool shown : d.shown) EXPECT_TRUE(shown);
    EXPECT_FALSE(d.name_set);
    EXPECT_EQ(d.outline_width, 0);

    const KeyCase cases[] = {
        {"date_order = MM/DD/YYYY", true, [](const StampConfig& c) { return c.date_order == DateOrder::kMonthDayYear; }},
        {"date_order = DD/MM/YYYY", true, [](const StampConfig& c) { return c.date_order == DateOrder::kDayMonthYear; }},
        {"date_order = YYYY-MM-DD", true, [](const StampConfig& c) { return c.date_order == DateOrder::kYearMonthDay; }},
        {"date_order = DD.MM.YYYY", true,
         [](const StampConfig& c) { return c.date_order == DateOrder::kDayMonthYearDots; }},
        {"date_order = dd/mm/yyyy", false, [](const StampConfig& c) { return c.date_order == DateOrder::kMonthDayYear; }},
        {"clock = 12h", true, [](const StampConfig& c) { return c.twelve_hour; }},
        {"clock = 24h", true, [](const StampConfig& c) { return !c.twelve_hour; }},
        {"clock = 12", false, [](const StampConfig& c) { return !c.twelve_hour; }},
        {"time_zone = CET-1CEST,M3.5.0,M10.5.0/3", true,
         [](const StampConfig& c) { return c.zone_set && c.zone.standard_east == 3600 && c.zone.has_summer; }},
        {"time_zone = UTC", true, [](const StampConfig& c) { return !c.zone_set; }},
        {"time_zone = Europe/Paris", false, [](const StampConfig& c) { return !c.zone_set; }},
        {"temperature_unit = both", true, [](const StampConfig& c) { return c.units == TemperatureUnits::kBoth; }},
        {"temperature_unit = F", true, [](const StampConfig& c) { return c.units == TemperatureUnits::kFahrenheit; }},
        {"temperature_unit = C", true, [](const StampConfig& c) { return c.units == TemperatureUnits::kCelsius; }},
        {"temperature_unit = K", false, [](const StampConfig& c) { return c.units == TemperatureUnits::kBoth; }},
        {"show_logo = off", true, [](const StampConfig& c) { return !c.shown[kItemLogo]; }},
        {"show_battery = off", true, [](const StampConfig& c) { return !c.shown[kItemBattery]; }},
        {"show_moon = off", true, [](const StampConfig& c) { return !c.shown[kItemMoon]; }},
        {"show_temperature = off", true, [](const StampConfig& c) { return !c.shown[kItemTemperature]; }},
        {"show_camera_id = off", true, [](const StampConfig& c) { return !c.shown[kItemCameraId]; }},
        {"show_date = off", true, [](const StampConfig& c) { return !c.shown[kItemDate]; }},
        {"show_time = on", true, [](const StampConfig& c) { return c.shown[kItemTime]; }},
        {"show_time = no", false, [](const StampConfig& c) { return c.shown[kItemTime]; }},
        {"camera_name = Gate 3 Ost", true,
         [](const StampConfig& c) { return c.name_set && std::string(c.camera_name) == "Gate 3 Ost"; }},
        {"camera_name = Tor S\xc3\xbc" "d", true,
         [](const StampConfig& c) { return c.name_set && std::string(c.camera_name) == "Tor S\xc3\xbc" "d"; }},
        {"camera_name = bad\xc3", false, [](const StampConfig& c) { return !c.name_set; }},
        {"camera_name = \xc0\xaf", false, [](const StampConfig& c) { return !c.name_set; }},
        {"camera_name =", false, [](const StampConfig& c) { return !c.name_set; }},
        {"text_color = #FFD700", true, [](const StampConfig& c) {
             return c.text_color_set && c.text_color[0] == 0xFF && c.text_color[1] == 0xD7 && c.text_color[2] == 0;
         }},
        {"text_color = yellow", false, [](const StampConfig& c) { return !c.text_color_set; }},
        {"outline_color = #102030", true,
         [](const StampConfig& c) { return c.outline_color[0] == 0x10 && c.outline_color[2] == 0x30; }},
        {"outline_color = #12345", false, [](const StampConfig& c) { return c.outline_color[0] == 0; }},
        {"outline_width = 2", true, [](const StampConfig& c) { return c.outline_width == 2; }},
        {"outline_width = 5", false, [](const StampConfig& c) { return c.outline_width == 0; }},
        {"outline_width = 1px", false, [](const StampConfig& c) { return c.outline_width == 0; }},
        {"pixel_size_1920x1080 = 40", true, [](const StampConfig& c) { return c.pixel_size[0] == 40; }},
        {"pixel_size_2496x1872 = 48", true, [](const StampConfig& c) { return c.pixel_size[3] == 48; }},
        {"pixel_size_1280x720 = 25", false, [](const StampConfig& c) { return c.pixel_size[1] == 0; }},
        {"pixel_size_848x480 = 7", false, [](const StampConfig& c) { return c.pixel_size[2] == 0; }},
    };
    for (const KeyCase& c : cases) {
        const Read r = read_text(std::string("# a comment\n\n") + c.line + "\n");
        EXPECT_TRUE(c.holds(r.config)) << c.line;
        EXPECT_EQ(r.problems, c.good ? 0 : 1) << c.line;
        if (c.good) {
            EXPECT_EQ(r.out, "") << c.line;
        } else {
            const std::string key = std::string(c.line).substr(0, std::string(c.line).find(' '));
            EXPECT_EQ(r.out.rfind("stampel.conf:3: " + key + ": bad value \"", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("; the default is used\n"), std::string::npos) << r.out;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        }
    }
}

TEST(ConfigFile, BadLinesAreSaidAndTheRestIsTaken) {
    const std::string longest(600, 'x');
    const Read r = read_text("  date_order=DD.MM.YYYY  \r\n"
                             "colour = #FFFFFF\n"
                             "just words\n"
                             "camera_name = " + longest + "\n"
                             "   # indented comment\n"
                             "clock = 12h");  // the last line has no newline
    EXPECT_EQ(r.config.date_order, DateOrder::kDayMonthYearDots);
    EXPECT_TRUE(r.config.twelve_hour);
    EXPECT_FALSE(r.config.name_set);
    EXPECT_EQ(r.problems, 3);
    EXPECT_EQ(r.out, "stampel.conf:2: colour: unknown key; ignored\n"
                     "stampel.conf:3: just words: no \"=\" in the line; ignored\n"
                     "stampel.conf:4: line longer than 511 characters; ignored\n");
}

TEST(ConfigFile, LaterLineWinsAndAMissingFileIsSaid) {
    const Read r = read_text("clock = 12h\nclock = 24h\n");
    EXPECT_FALSE(r.config.twelve_hour);
    StampConfig c = default_stamp_config();
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_stamp_config_file("/nonexistent/stampel.conf", "/nonexistent/stampel.conf", &c), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot read the configuration file /nonexistent/stampel.conf: No such file or directory; the "
              "defaults are used\n");
}

}  // namespace
