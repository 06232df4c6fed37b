// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "core/stamp.h"

namespace {

// What one parse returned and everything it printed to standard output.
struct Parsed {
    int result;
    std::string out;
};

// The stamp the last parse read the options into.
Stamp stamp;

// Each call resets the shared stamp to default_stamp(), so no case sees the options of the one
// before. It also puts the program name in front as argv[0] and captures standard output around
// the parse.
Parsed parse(std::vector<std::string> args) {
    stamp = default_stamp();
    args.insert(args.begin(), "stampel");
    std::vector<char*> argv;
    // The pointers come from the strings in args, a local copy that is not changed again, so they
    // stay valid through the parse.
    for (std::string& a : args) argv.push_back(a.data());
    // The argv array ends with a null pointer, as main's argv does.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    int result = parse_command_line(static_cast<int>(args.size()), argv.data(), &stamp);
    // The flush sends buffered printf output into the capture before it is read back.
    fflush(stdout);
    return {result, testing::internal::GetCapturedStdout()};
}

// Lists the indices of the streams switched on, in ascending order, so they can be compared with a
// case's expected list.
std::vector<int> enabled_streams() {
    std::vector<int> streams;
    for (int s = 0; s < kStreamCount; s++)
        if (stamp.streams[s]) streams.push_back(s);
    return streams;
}

// In each case, a list with a bad id returns -1, yet the ids before it stay enabled. The last
// column is the first_stream expected after the parse. With two -s options, the second list is
// added to the first.
TEST(CommandLine, StreamListCases) {
    struct Case {
        std::vector<std::string> args;
        int result;
        const char* out;
        std::vector<int> enabled;
        int stream_id;
    };
    const Case cases[] = {
        {{"-s", "0,1"}, 0, "auto ovlery for stream_id:0 1 \n", {0, 1}, 0},
        {{"-s", "1,9"}, -1, "auto ovlery for stream_id:1 9 stream_id wrong 9 \n", {1}, 1},
        {{"-s", "-1"}, -1, "auto ovlery for stream_id:-1 stream_id wrong -1 \n", {}, 1},
        {{"-s", ",,,"}, 0, "auto ovlery for stream_id:\n", {}, 0},
        {{"-s", "3,,5"}, 0, "auto ovlery for stream_id:3 5 \n", {3, 5}, 3},
        {{"-s", "2, "}, -1, "Parse multi steam error, shuold be like -s 0,1\n", {}, 1},
        {{"-s", "2", "-s", "4"}, 0, "auto ovlery for stream_id:2 \nauto ovlery for stream_id:4 \n", {2, 4}, 4},
        {{"--autorun", "-s", "1"}, 0, "", {}, 1},
        {{"-r", "-s", "1"}, 0, "auto ovlery for stream_id:1 \n", {1}, 1},
        {{"-s", "0,1,2,3,4,5,6,7,0"}, -1, "Too many streams in -s 0,1,2,3,4,5,6,7,0: at most 8\n", {}, 1},
    };
    for (const Case& c : cases) {
        // Failures are labelled by the second argument; every case has at least two.
        SCOPED_TRACE(c.args[1]);
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(enabled_streams(), c.enabled);
        EXPECT_EQ(stamp.first_stream, c.stream_id);
    }
}

TEST(CommandLine, AutorunLongFormSwallowsItsArgumentShortFormDoesNot) {
    // "-s" is taken as the argument of --autorun, so "1" becomes a stray word and no stream is
    // enabled.
    Parsed p = parse({"--autorun", "-s", "1"});
    EXPECT_TRUE(stamp.autorun);
    EXPECT_TRUE(enabled_streams().empty());
    // Alone, --autorun lacks its argument and is reported as an unknown option.
    p = parse({"--autorun"});
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(p.out, "unknown option found: ?\n");
    p = parse({"-r"});
    EXPECT_EQ(p.result, 0);
    EXPECT_TRUE(stamp.autorun);
}

TEST(CommandLine, ValueOptions) {
    struct Case {
        std::vector<std::string> args;
        int result;
        const char* out;
    };
    // In these cases, "x" for -c leaves the default 2, and 256 for -f reports 0. An unknown option
    // stops the parse, so the later "-c 2" prints nothing. A stray word before the options is
    // ignored.
    const Case cases[] = {
        {{"-c", "3"}, 0, "qz_adc_channel_num:3\n"},
        {{"-c", "0"}, 0, "qz_adc_channel_num:0\n"},
        {{"-c", "4"}, -1, "Invalid adc channel num, adc channel should be 0~3\n"},
        {{"-c", "-1"}, -1, "Invalid adc channel num, adc channel should be 0~3\n"},
        {{"-c", "x"}, 0, "qz_adc_channel_num:2\n"},
        {{"--qz_adc_ch_num=1"}, 0, "qz_adc_channel_num:1\n"},
        {{"-f", "256"}, 0, "flag_linuxosd_same_fastosd:0\n"},
        {{"-f", "0"}, 0, "flag_linuxosd_same_fastosd:0\n"},
        {{"--same_fastosd", "1"}, 0, "flag_linuxosd_same_fastosd:1\n"},
        {{"-l", "/fonts/a.ttf"}, 0, "ttf_font_path:/fonts/a.ttf\n"},
        {{"-p", "/opt/res"}, 0, "qirel_prefix_path:/opt/res\n"},
        {{"-x"}, -1, "unknown option found: ?\n"},
        {{"-s"}, -1, "unknown option found: ?\n"},
        {{"-c", "1", "-x", "-c", "2"}, -1, "qz_adc_channel_num:1\nunknown option found: ?\n"},
        {{"stray", "-c", "1"}, 0, "qz_adc_channel_num:1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.out, c.out);
    }
}

// Only the low byte of -f decides the mode: 256 is the FreeType mode. A
// later -f without a number keeps the one before.
TEST(CommandLine, StoresValuesEvenWhenRefused) {
    parse({"-f", "256"});
    EXPECT_EQ(stamp.mode, ComposeMode::kFreeType);
    // 257 has low byte 1, the same-as-fastosd mode. The following "-f x" prints and keeps that 1.
    Parsed p = parse({"-f", "257", "-f", "x"});
    EXPECT_EQ(p.out, "flag_linuxosd_same_fastosd:1\nflag_linuxosd_same_fastosd:1\n");
    EXPECT_EQ(stamp.mode, ComposeMode::kSameAsFastOsd);
    // The channel 7 is refused with -1, which goes unchecked here, but it is still stored in the
    // stamp.
    parse({"-c", "7"});
    EXPECT_EQ(stamp.adc_channel, 7);
    parse({"-l", "/a.ttf", "-p", "/res"});
    EXPECT_STREQ(stamp.font_path, "/a.ttf");
    EXPECT_STREQ(stamp.prefix, "/res");
}

TEST(CommandLine, RefusesPathsTooLongForTheirFields) {
    // The lengths sit at each option's limit, 127 for -l and 39 for -p, and one past it.
    const std::string font_ok(127, 'f'), font_long(128, 'f');
    const std::string prefix_ok(39, 'p'), prefix_long(40, 'p');
    EXPECT_EQ(parse({"-l", font_ok}).result, 0);
    EXPECT_EQ(std::string(stamp.font_path), font_ok);

    Parsed p = parse({"-l", font_long});
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(p.out, "Argument of -l is too long: at most 127 characters\n");
    // A refused path leaves the default from default_stamp in place.
    EXPECT_STREQ(stamp.font_path, "/etc/init.d/Qirel_Res/ttf/vector.ttf");

    EXPECT_EQ(parse({"-p", prefix_ok}).result, 0);
    // The long form is reported under its short name, -p.
    p = parse({"--qirel_prefix_path", prefix_long});
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(p.out, "Argument of -p is too long: at most 39 characters\n");
    EXPECT_STREQ(stamp.prefix, "/etc/init.d/");
}

TEST(CommandLine, UsageText) {
    testing::internal::CaptureStdout();
    print_usage();
    fflush(stdout);
    // The usage text is compared byte for byte, spelling included, so any change to print_usage
    // must be matched here.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "stampel usage:\n"
              "-r --autorun\t\tauto update string overlay and bmp\n"
              "-l --ttf_font_path\tset ttf font path\n"
              "-p --qirel_prefix_path\tqirel resource prefix path\n"
              "-s --auto_stream_id\tauto overlay strem id split by ',' eg -s 0,1\n"
              "-c --qz_adc_ch_num\tqz_adc_data_channel_num default:2\n"
              "-f --same_fastosd\tlinux osd same as fastosd\n"
              "\n");
}

}  // namespace
