// SPDX-License-Identifier: MIT

#include "core/config_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What one reading leaves: the configuration after it, the count of problems read_stamp_config
// returned, and everything it printed.
struct Read {
    StampConfig config;
    int problems;
    std::string out;
};

// Starting from the defaults means each case shows only what its text changes. fmemopen reads the
// string in place, with no file on disk. stdout is flushed before the capture ends so that
// buffered messages land in this case's output.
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

// The defaults are checked first because every bad case below proves its refusal by finding the
// field still at one of these values.
TEST(ConfigFile, EachKeyTakesItsValuesAndRefusesBadOnes) {
    const StampConfig d = default_stamp_config();
    EXPECT_EQ(d.date_order, DateOrder::kMonthDayYear);
    EXPECT_FALSE(d.twelve_hour);
    EXPECT_FALSE(d.zone_set);
    EXPECT_EQ(d.units, TemperatureUnits::kBoth);
    for (bool shown : d.shown) EXPECT_TRUE(shown);
    EXPECT_FALSE(d.name_set);
    EXPECT_EQ(d.outline_width, 0);
    EXPECT_EQ(d.log_level, LogLevel::kNormal);

    // A bad case's predicate checks that the default survived; for example, "outline_width = 5"
    // must leave 0. The pixel_size keys map 1920x1080, 1280x720, 848x480 and 2496x1872 to slots 0
    // to 3. In the POSIX zone string, "-1" means one hour east, hence standard_east 3600. "UTC"
    // sets no zone, a zone name is kept as text with zone_named set, and a name climbing out with
    // ".." is refused. For camera names, cut-off and overlong UTF-8 are refused, as is an empty
    // name.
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
        // A zone's name, read from its zone file at the start.
        {"time_zone = Europe/Paris", true,
         [](const StampConfig& c) { return !c.zone_set && c.zone_named && strcmp(c.zone_text, "Europe/Paris") == 0; }},
        {"time_zone = system", true, [](const StampConfig& c) { return c.zone_named; }},
        {"time_zone = ../Paris", false, [](const StampConfig& c) { return !c.zone_set && !c.zone_named; }},
        {"zoneinfo_dir = /opt/zones", true,
         [](const StampConfig& c) { return strcmp(c.zoneinfo_dir, "/opt/zones") == 0; }},
        {"zoneinfo_dir = zones", false,
         [](const StampConfig& c) { return strcmp(c.zoneinfo_dir, "/usr/share/zoneinfo") == 0; }},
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
             // The three hex pairs become three bytes in the order written, so #FFD700 gives 0xFF,
             // 0xD7 and 0.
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
        {"log_level = quiet", true, [](const StampConfig& c) { return c.log_level == LogLevel::kQuiet; }},
        {"log_level = normal", true, [](const StampConfig& c) { return c.log_level == LogLevel::kNormal; }},
        {"log_level = debug", false, [](const StampConfig& c) { return c.log_level == LogLevel::kNormal; }},
        {"line1_text = North gate, 2 km", true,
         [](const StampConfig& c) { return std::string(c.line_text[0]) == "North gate, 2 km" && !c.line_text[1][0]; }},
        {"line4_text = Tor S\xc3\xbc" "d", true,
         [](const StampConfig& c) { return std::string(c.line_text[3]) == "Tor S\xc3\xbc" "d"; }},
        {"line2_text = bad\xc3", false, [](const StampConfig& c) { return !c.line_text[1][0]; }},
        {"line3_text =", false, [](const StampConfig& c) { return !c.line_text[2][0]; }},
    };
    for (const KeyCase& c : cases) {
        const Read r = read_text(std::string("# a comment\n\n") + c.line + "\n");
        EXPECT_TRUE(c.holds(r.config)) << c.line;
        EXPECT_EQ(r.problems, c.good ? 0 : 1) << c.line;
        if (c.good) {
            EXPECT_EQ(r.out, "") << c.line;
        } else {
            // The key is the text before the first space; for example, "clock" from "clock = 12".
            // rfind at position 0 is true only when the message begins with the file, line and
            // key.
            const std::string key = std::string(c.line).substr(0, std::string(c.line).find(' '));
            EXPECT_EQ(r.out.rfind("stampel.conf:3: " + key + ": bad value \"", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("; the default is used\n"), std::string::npos) << r.out;
            // A bad value gives exactly one message line, not one per problem found in it.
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
                     "stampel.conf:3: no \"=\" in the line; ignored\n"
                     "stampel.conf:4: line longer than 511 characters; ignored\n");
}

// What a file that is no good configuration can do to the log and to the
// keys: each case's exact lines, its count of problems and what it leaves.
struct FileCase {
    const char* what;
    std::string text;
    // -1 when the file is refused whole, before any key is taken.
    int problems;
    std::string out;
    bool (*holds)(const StampConfig&);
};

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// The messages for the unknown key "x" on each line from `from` to `to`, both included, matching
// the "x = 1" lines the cases repeat.
std::string numbered_unknown_keys(int from, int to) {
    std::string out;
    for (int line = from; line <= to; ++line) out += "stampel.conf:" + std::to_string(line) + ": x: unknown key; ignored\n";
    return out;
}

TEST(ConfigFile, HostileFilesAreBoundedAndSaidSafely) {
    const FileCase cases[] = {
        {"a NUL byte refuses its line alone; the next line keeps its number",
         std::string("show_logo = off") + '\0' + "\nclock = 13h\nshow_moon = off\n", 2,
         "stampel.conf:1: bad byte \\x00 at column 16; ignored\n"
         "stampel.conf:2: clock: bad value \"13h\", expected 24h or 12h; the default is used\n",
         [](const StampConfig& c) { return c.shown[kItemLogo] && !c.shown[kItemMoon] && !c.twelve_hour; }},
        {"a repeated key: the later line wins and says which line it overrides",
         "clock = 12h\n# noon\nclock = 24h\n", 1, "stampel.conf:3: clock: overrides line 1\n",
         [](const StampConfig& c) { return !c.twelve_hour; }},
        {"a bad later value keeps the earlier line's and says so",
         "clock = 12h\nclock = 13h\n", 1,
         "stampel.conf:2: clock: bad value \"13h\", expected 24h or 12h; line 1's value is kept\n",
         [](const StampConfig& c) { return c.twelve_hour; }},
        {"keys are named as written: terminal escapes, vertical tab and no-break space shown as bytes",
         "\x1b[31mclock = 12h\nshow_date\v = off\nshow_date\xc2\xa0= off\n", 3,
         "stampel.conf:1: \\x1b[31mclock: unknown key; ignored\n"
         "stampel.conf:2: show_date\\x0b: unknown key; ignored\n"
         "stampel.conf:3: show_date\\xc2\\xa0: unknown key; ignored\n",
         [](const StampConfig& c) { return !c.twelve_hour && c.shown[kItemDate]; }},
        {"a bad value's bytes are shown, a backslash doubled",
         "camera_name = Gate\x07\\3\xff\n", 1,
         "stampel.conf:1: camera_name: bad value \"Gate\\x07\\\\3\\xff\", expected 1 to 254 bytes of printable "
         "UTF-8; the default is used\n",
         [](const StampConfig& c) { return !c.name_set; }},
        {"a file that is no configuration is not echoed; a key it begins with is named",
         "root:$6$salt$hash:19000:0:99999:7:::\nclock 12h\n", 2,
         "stampel.conf:1: no \"=\" in the line; ignored\n"
         "stampel.conf:2: clock: no \"=\" in the line; ignored\n",
         [](const StampConfig& c) { return !c.twelve_hour; }},
        {"at most 20 problems are said, then how many more",
         repeated("x = 1\n", 25) + "clock = 12h\n", 25,
         numbered_unknown_keys(1, 20) + "stampel.conf: 5 more problems not shown\n",
         [](const StampConfig& c) { return c.twelve_hour; }},
        {"exactly 20 problems need no count line", repeated("x = 1\n", 20), 20, numbered_unknown_keys(1, 20),
         [](const StampConfig&) { return true; }},
        {"64 KiB is read", repeated("#" + std::string(62, '-') + "\n", 1023) + repeated("#", 63) + "\n", 0, "",
         [](const StampConfig&) { return true; }},
        {"a byte more is refused whole, its keys unread",
         "clock = 12h\n" + repeated("#" + std::string(62, '-') + "\n", 1024), -1,
         "Cannot read the configuration file stampel.conf: more than the 65536 bytes a configuration file may "
         "hold; the defaults are used\n",
         [](const StampConfig& c) { return !c.twelve_hour; }},
    };
    // Each case checks the count, the exact printed lines and what the configuration keeps.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_text(c.text);
        EXPECT_EQ(r.problems, c.problems);
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(c.holds(r.config));
    }
}

// A scratch folder that is removed with everything in it.
struct ScratchFolder {
    // mkdtemp replaces the XXXXXX in place and creates the folder, so the path holds that name.
    std::string path;
    ScratchFolder() {
        char name[] = "/tmp/stampel-conf-XXXXXX";
        path = mkdtemp(name);
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// The file at `path` is read, but messages name it by the second argument, which is why every
// expected line says /etc/stampel.conf.
std::string read_file_output(const std::string& path, int* result, StampConfig* config) {
    testing::internal::CaptureStdout();
    *result = read_stamp_config_file(path.c_str(), "/etc/stampel.conf", config);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(ConfigFile, FileThatCannotBeReadIsOneLine) {
    ScratchFolder scratch;
    const std::string fifo = scratch.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = scratch.path + "/sparse.conf";
    // truncate fails on a file that is not there, which shows the sparse file below starts new.
    ASSERT_EQ(truncate(sparse.c_str(), 0), -1);  // not there yet
    {
        FILE* f = fopen(sparse.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    // Growing an empty file to 1 << 30 bytes gives 1073741824 bytes, the size its message quotes,
    // without writing them.
    ASSERT_EQ(truncate(sparse.c_str(), 1LL << 30), 0);
    const struct {
        std::string path;
        std::string out;
    } cases[] = {
        {scratch.path + "/missing.conf",
         "Cannot read the configuration file /etc/stampel.conf: No such file or directory; the defaults are used\n"},
        {fifo, "Cannot read the configuration file /etc/stampel.conf: it is a FIFO, not a regular file; the defaults "
               "are used\n"},
        {scratch.path, "Cannot read the configuration file /etc/stampel.conf: it is a directory, not a regular "
                       "file; the defaults are used\n"},
        {sparse, "Cannot read the configuration file /etc/stampel.conf: 1073741824 bytes, more than the 65536 a "
                 "configuration file may hold; the defaults are used\n"},
    };
    // A missing file, a FIFO, a directory and an oversized file each give -1 and a single line
    // naming why.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        StampConfig config = default_stamp_config();
        int result = 0;
        EXPECT_EQ(read_file_output(c.path, &result, &config), c.out);
        EXPECT_EQ(result, -1);
    }
}

// open_memstream sets text and size only once the stream is closed, so the string is built after
// fclose. The buffer it allocated is then freed.
std::string written(const StampConfig& config) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    write_stamp_config(config, out);
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
}

TEST(ConfigFile, ConfigurationInForceReadsBackAsItself) {
    const std::string defaults = written(default_stamp_config());
    // The output of the defaults starts with the heading and then "# defaults", because no key was
    // set.
    EXPECT_EQ(defaults.find("# The configuration in force\n# defaults\ndate_order = MM/DD/YYYY\nclock = 24h\n"), 0u)
        << defaults;
    // An unset camera name is written as a comment line that says what is shown instead.
    EXPECT_NE(defaults.find("\n# camera_name is not set: the boot loader's camera id is shown\n"), std::string::npos);
    // The colour is given in lower case here and must come back in upper case below.
    const Read configured = read_text("date_order = DD.MM.YYYY\nclock = 12h\ntime_zone = CET-1CEST,M3.5.0,M10.5.0/3\n"
                                      "temperature_unit = C\nshow_moon = off\ncamera_name = Tor S\xc3\xbc" "d\n"
                                      "text_color = #ffd700\noutline_width = 2\npixel_size_1280x720 = 22\n"
                                      "line2_text = Trail 7\n");
    ASSERT_EQ(configured.problems, 0) << configured.out;
    const std::string text = written(configured.config);
    // The keys that were set come first, in a fixed order and not in file order. They are followed
    // by "# defaults" and the rest.
    EXPECT_EQ(text.find("# The configuration in force\ndate_order = DD.MM.YYYY\nclock = 12h\n"
                        "time_zone = CET-1CEST,M3.5.0,M10.5.0/3\ntemperature_unit = C\nshow_moon = off\n"
                        "camera_name = Tor S\xc3\xbc" "d\ntext_color = #FFD700\noutline_width = 2\n"
                        "pixel_size_1280x720 = 22\nline2_text = Trail 7\n# defaults\n"),
              0u)
        << text;
    // Reading the written text gives no problems, and writing it again gives the same bytes, for
    // the defaults and the configured file alike. So every comment line the writer adds is read as
    // a comment.
    for (const std::string& once : {defaults, text}) {
        const Read again = read_text(once);
        EXPECT_EQ(again.problems, 0) << again.out;
        EXPECT_EQ(written(again.config), once);
    }
}

}  // namespace
