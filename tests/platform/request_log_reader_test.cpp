// SPDX-License-Identifier: MIT
//
// The request log's reader that the snapshot tool, the tests and the benches
// share: following a growing log, telling well-formed lines from others, and
// decoding a line's numbers, its request and an overlay record's areas.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

#include "json_walk.h"
#include "log_follower.h"
#include "platform/driver_records.h"
#include "platform/platform.h"
#include "request_log_line.h"
#include "sim_fixture.h"
#include "support/sim_root.h"

namespace {

// Every whole line one read hands out.
std::vector<std::string> read_lines(LogFollower* log, int* result) {
    *result = log->begin_read();
    // Each view from next_line is copied into a std::string, so the returned lines do not refer to
    // the follower's storage, and begin_read's return value goes back through result for the
    // caller to check.
    std::vector<std::string> lines;
    std::string_view line;
    while (log->next_line(&line)) lines.emplace_back(line);
    return lines;
}

// Each step changes the log one way, does one whole read, then checks the lines handed out,
// whether the follower saw a fresh log, the partial line it keeps back, and its error.
TEST(LogFollower, HandsOutEachWholeLineOnceAndStartsAgainOnAFreshLog) {
    // kWrite overwrites the file at the same path, kAppend adds to its end, kReplace renames
    // another file over the path, and kRemove deletes it.
    enum class Change { kNone, kWrite, kAppend, kReplace, kRemove };
    struct Step {
        const char* what;
        Change change;
        std::string text;
        std::vector<std::string> lines;
        bool afresh;
        std::string unfinished;
    };
    // The first use sits in the middle of an append and the second at the end of a replacement, so
    // the follower must join one line from several reads in both cases.
    const std::string long_line(150000, 'x');  // more than two reads' worth
    // Traced: "b2" has no newline, so it stays unfinished until "-end\n" arrives and it comes out
    // as "b2-end". Rewriting with the 3-byte "f5\n" is seen as a fresh log. A replacement longer
    // than what was read is also fresh, so a smaller size cannot be the only sign. Removal yields
    // no lines and counts as fresh.
    const Step steps[] = {
        {"nothing written yet", Change::kNone, "", {}, false, ""},
        {"a line and a half", Change::kWrite, "a1\nb2", {"a1"}, false, "b2"},
        {"the half finished, one more", Change::kAppend, "-end\nc3\n", {"b2-end", "c3"}, false, ""},
        {"nothing new", Change::kNone, "", {}, false, ""},
        {"a line longer than a read", Change::kAppend, long_line + "\nd4\ne", {long_line, "d4"}, false, "e"},
        {"emptied and begun again", Change::kWrite, "f5\n", {"f5"}, true, ""},
        {"another file, longer than the old", Change::kReplace, "g6\nh7\n" + long_line + "\n", {"g6", "h7", long_line},
         true, ""},
        {"removed", Change::kRemove, "", {}, true, ""},
        {"written again", Change::kWrite, "i8\n", {"i8"}, false, ""},
    };
    TempSimRoot root;
    const std::string path = request_log_path(root.path());
    LogFollower log(path);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // kWrite goes through the sim root with the relative log path, while kAppend opens the
        // full host path so that the existing file is extended in place.
        if (s.change == Change::kWrite) root.write_file(kRequestLogPath, s.text);
        if (s.change == Change::kAppend) std::ofstream(path, std::ios::app | std::ios::binary) << s.text;
        if (s.change == Change::kReplace) {
            root.write_file("new.log", s.text);
            // The test stops if the rename fails, because the later steps assume the replacement
            // is in place.
            ASSERT_EQ(rename(root.host_path("new.log").c_str(), path.c_str()), 0);
        }
        if (s.change == Change::kRemove) root.remove(kRequestLogPath);
        int result = 0;
        EXPECT_EQ(read_lines(&log, &result), s.lines);
        EXPECT_EQ(log.started_afresh(), s.afresh);
        EXPECT_EQ(log.unfinished_line(), s.unfinished);
        // A read whose begin_read returned a negative result must report ENOENT. Every other read
        // must report 0.
        EXPECT_EQ(log.error(), result < 0 ? ENOENT : 0);
    }
}

// The size is fixed when begin_read is called. The "b\n" appended afterwards is not handed out by
// that read and waits for the next one.
TEST(LogFollower, ReadsOnlyUpToTheSizeTheLogHadWhenTheReadBegan) {
    TempSimRoot root;
    root.write_file(kRequestLogPath, "a\n");
    LogFollower log(request_log_path(root.path()));
    ASSERT_EQ(log.begin_read(), 0);
    std::ofstream(root.host_path(kRequestLogPath), std::ios::app | std::ios::binary) << "b\n";
    std::string_view line;
    ASSERT_TRUE(log.next_line(&line));
    EXPECT_EQ(line, "a");
    EXPECT_FALSE(log.next_line(&line));
    // "a\n" is 2 bytes. After the second read the count is 4, the whole of "a\nb\n".
    EXPECT_EQ(log.bytes_read(), 2u);
    int result = 0;
    EXPECT_EQ(read_lines(&log, &result), std::vector<std::string>{"b"});
    EXPECT_EQ(log.bytes_read(), 4u);
}

// Only a well-formed JSON object has fields; lines that are not count as
// unreadable in the snapshot tool, so the check is a JSON parser's.
TEST(JsonWalk, TellsWellFormedObjectsFromOtherText) {
    struct Case { std::string text; bool object; };
    // The NUL case passes an explicit length of 11 so the embedded zero byte stays in the text.
    // The two depth cases show that kJsonMaxDepth - 1 arrays inside the object pass and one more
    // fails.
    const Case cases[] = {
        {"{}", true},
        {" {\"a\" : [1, -0.5E+3, 0, true, false, null, {\"b\": []}] } ", true},
        {"{\"s\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"}", true},
        {"{\"s\":\"\xE2\x82\xAC \xF0\x9F\x98\x80\"}", true},  // UTF-8 of three and four bytes
        {"[1]", false},                                        // an array
        {"", false},
        {"{", false},
        {"{\"a\":1} x", false},
        {"{\"a\":1,}", false},
        {"{\"a\":[1,]}", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{\"a\":01}", false},
        {"{\"a\":-}", false},
        {"{\"a\":1.}", false},
        {"{\"a\":.5}", false},
        {"{\"a\":1e}", false},
        {"{\"a\":tru}", false},
        {"{\"s\":\"\\x\"}", false},
        {"{\"s\":\"\\ud83d\"}", false},  // a high surrogate alone
        {"{\"s\":\"\\ude00\"}", false},  // a low one alone
        {"{\"s\":\"a\tb\"}", false},     // a control character as it is
        {"{\"s\":\"\xC0\xAF\"}", false},      // overlong UTF-8
        {"{\"s\":\"\xE0\x80\xAF\"}", false},  // overlong in three bytes
        {"{\"s\":\"\xED\xA0\x80\"}", false},  // a surrogate in UTF-8
        {"{\"s\":\"\xF4\x90\x80\x80\"}", false},  // above U+10FFFF
        {"{\"s\":\"\xE2\x82\"}", false},  // a sequence cut short
        {std::string("{\"s\":\"a\0b\"}", 11), false},
        {"{\"a\":" + std::string(kJsonMaxDepth - 1, '[') + std::string(kJsonMaxDepth - 1, ']') + "}", true},
        {"{\"a\":" + std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']') + "}", false},
    };
    // The trace is cut to 40 characters because the depth cases are long runs of brackets.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(json_is_object(c.text), c.object);
    }
}

// log_line_number finds only top-level members of a well-formed object whose value is an integer
// that fits in int64_t. Strings, fractions, exponents and members inside an area are not found.
TEST(RequestLogLine, ReadsTopLevelNumbersAndTheRequestName) {
    struct Case { std::string line; const char* name; bool found; int64_t value; };
    const std::string open = "{\"seq\":7,\"t_ms\":12,\"request\":\"open\",\"result\":-1,\"errno\":2,\"path\":\"/dev/iav\"}";
    // 9223372036854775808 is one past INT64_MAX and is not found, while its negation is exactly
    // INT64_MIN and is found.
    const Case cases[] = {
        {open, "seq", true, 7},
        {open, "result", true, -1},
        {open, "errno", true, 2},
        {open, "fd", false, 0},
        {open, "path", false, 0},  // a string
        {" { \"seq\" : 7 } ", "seq", true, 7},
        {"{\"seq\":1,\"areas\":[{\"width\":5}]}", "width", false, 0},  // an area's, not the line's
        {"{\"seq\":1.5}", "seq", false, 0},
        {"{\"seq\":1e3}", "seq", false, 0},
        {"{\"seq\":\"7\"}", "seq", false, 0},
        {"{\"seq\":9223372036854775807}", "seq", true, INT64_MAX},
        {"{\"seq\":9223372036854775808}", "seq", false, 0},
        {"{\"seq\":-9223372036854775808}", "seq", true, INT64_MIN},
        {"{\"id\":1,\"id\":2}", "id", true, 2},  // the last of a repeated key
        {"{\"seq\":7,\"t_ms\":1", "seq", false, 0},  // cut short: no fields at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " " + c.name);
        int64_t value = 0;
        EXPECT_EQ(log_line_number(c.line, c.name, &value), c.found);
        // The value is compared only when a number was found, since the cases set no expectation
        // for it otherwise.
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
    }

    std::string_view name;
    EXPECT_TRUE(log_line_request(open, &name));
    EXPECT_EQ(name, "open");
    // The request must be a string member of a whole object. A number or a line cut short gives no
    // name.
    EXPECT_FALSE(log_line_request("{\"request\":5}", &name));
    EXPECT_FALSE(log_line_request("{\"seq\":1,\"request\":\"open\"", &name));
}

// One set_overlay_insert line; area i has width 8 + i, pitch 32, height 4
// and data offset 16384 + 1024 i, so that a case can edit the first area's
// members by their text.
std::string insert_line(const std::string& result, int areas) {
    // result is spliced in as raw text, so "0" and "-1" become JSON numbers.
    std::string line = "{\"seq\":5,\"t_ms\":50,\"request\":\"set_overlay_insert\",\"result\":" + result +
                       ",\"errno\":0,\"id\":1,\"enable\":1,\"areas\":[";
    for (int i = 0; i < areas; ++i) {
        // Area i also gets start_x 2i. For example, area 11 has width 19, start_x 22 and
        // data_offset 27648. The first occurrence of "\"width\":8" and "\"data_offset\":16384" is
        // area 0's, and "\"enable\":1,\"areas\"" is the record's own enable.
        line += std::string(i > 0 ? "," : "") + "{\"enable\":1,\"width\":" + std::to_string(8 + i) +
                ",\"pitch\":32,\"height\":4,\"total_size\":128,\"start_x\":" + std::to_string(2 * i) +
                ",\"start_y\":3,\"clut_offset\":0,\"data_offset\":" + std::to_string(16384 + 1024 * i) + "}";
    }
    return line + "]}";
}

std::string edited(std::string line, const std::string& from, const std::string& to) {
    // A text that is not found gives a marker that is not JSON instead of the line unchanged, so a
    // mistyped edit cannot leave the good line in place.
    const size_t at = line.find(from);
    return at == std::string::npos ? "(" + from + " not found)" : line.replace(at, from.size(), to);
}

// Traced from the cases: kAccepted needs result 0, an id, and exactly twelve area objects that all
// have their members in range. Width may be up to 16 bits, offsets up to 32, and the record's
// enable up to 8. Extra members are ignored. A missing or nonzero result counts as refused, and
// any other request name is kOther.
TEST(RequestLogLine, SortsOverlayRecordsIntoAcceptedRefusedAndUnreadable) {
    const std::string good = insert_line("0", 12);
    struct Case { const char* what; std::string line; InsertLine kind; };
    const Case cases[] = {
        {"accepted", good, InsertLine::kAccepted},
        {"largest numbers", edited(edited(good, "\"width\":8", "\"width\":65535"), "\"data_offset\":16384",
                                   "\"data_offset\":4294967295"),
         InsertLine::kAccepted},
        {"a member more", edited(good, "\"width\":8", "\"width\":8,\"note\":\"x\""), InsertLine::kAccepted},
        {"refused", insert_line("-1", 12), InsertLine::kRefused},
        {"no result", edited(good, "\"result\":0,", ""), InsertLine::kRefused},
        {"another request", edited(good, "set_overlay_insert", "stream_state"), InsertLine::kOther},
        {"eleven areas", insert_line("0", 11), InsertLine::kUnreadable},
        {"thirteen areas", insert_line("0", 13), InsertLine::kUnreadable},
        {"an area without pitch", edited(good, "\"pitch\":32,", ""), InsertLine::kUnreadable},
        {"width of 17 bits", edited(good, "\"width\":8", "\"width\":65536"), InsertLine::kUnreadable},
        {"negative width", edited(good, "\"width\":8", "\"width\":-8"), InsertLine::kUnreadable},
        {"offset of 33 bits", edited(good, "\"data_offset\":16384", "\"data_offset\":4294967296"),
         InsertLine::kUnreadable},
        {"enable of 9 bits", edited(good, "\"enable\":1,\"areas\"", "\"enable\":256,\"areas\""),
         InsertLine::kUnreadable},
        {"no id", edited(good, "\"id\":1,", ""), InsertLine::kUnreadable},
        {"an area that is no object", edited(good, "[{", "[7,{"), InsertLine::kUnreadable},
        {"cut short", good.substr(0, good.size() - 40), InsertLine::kUnreadable},
        {"no JSON", "set_overlay_insert", InsertLine::kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InsertRecord record;
        EXPECT_EQ(read_insert_line(c.line, &record), c.kind);
    }

    // Besides the kind, the accepted line is decoded into the record, and log_line_area_number
    // reads one member of area i. Index kInsertAreaCount and an unknown member name both give
    // false.
    InsertRecord record;
    ASSERT_EQ(read_insert_line(good, &record), InsertLine::kAccepted);
    EXPECT_EQ(record.seq, 5);
    EXPECT_EQ(record.id, 1u);
    EXPECT_EQ(record.enable, 1u);
    for (int i = 0; i < kInsertAreaCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.areas[i].width, uint32_t(8 + i));
        EXPECT_EQ(record.areas[i].start_x, uint32_t(2 * i));
        EXPECT_EQ(record.areas[i].data_offset, uint32_t(16384 + 1024 * i));
        int64_t width = 0;
        EXPECT_TRUE(log_line_area_number(good, i, "width", &width));
        EXPECT_EQ(width, 8 + i);
    }
    int64_t n = 0;
    EXPECT_FALSE(log_line_area_number(good, kInsertAreaCount, "width", &n));
    EXPECT_FALSE(log_line_area_number(good, 0, "colour", &n));
}

using RequestLogReaderTest = SimTest;

// The reader takes the simulator's own lines: every field of a record the
// driver accepted comes back as it was sent, the largest values included,
// and a refused record and the other requests are told apart.
TEST_F(RequestLogReaderTest, ReadsTheRecordsTheSimulatorLogs) {
    // With "strict off" the driver accepts a record whose values no real stream would use. The
    // config is rewritten without options below to turn the checks back on.
    root.write_file("dev/iav", driver_config({"strict off"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    OverlayInsert insert{};
    // Every member differs from area to area by i, and area 0 holds the largest values: enable
    // 0xFFFF, width 0xFFFF, total_size 0xFFFFFFFF. A truncated or swapped member therefore shows
    // up in the comparison below.
    insert.id = 0xFFFFFFFFu;
    insert.enable = 0xFF;
    for (int i = 0; i < kOverlayAreaCount; ++i) {
        OverlayArea& a = insert.areas[i];
        a.enable = static_cast<uint16_t>(i == 0 ? 0xFFFF : i % 2);
        a.width = static_cast<uint16_t>(0xFFFF - i);
        a.pitch = static_cast<uint16_t>(0x0200 + i);
        a.height = static_cast<uint16_t>(0x0300 + i);
        a.total_size = 0xFFFFFFFFu - i;
        a.start_x = static_cast<uint16_t>(0x0700 + i);
        a.start_y = static_cast<uint16_t>(0x0800 + i);
        a.clut_offset = 0x090A0B00u + i;
        a.data_offset = 0x0C0D0E00u + i;
    }
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &insert), 0);
    // A stream that is not encoding: with the checks on, the driver refuses it.
    const OverlayInsert sent = insert;
    root.write_file("dev/iav", driver_config({}));
    insert.id = 1;
    insert.enable = 1;
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &insert), -1);

    LogFollower log(request_log_path(root.path()));
    ASSERT_EQ(log.begin_read(), 0);
    std::vector<InsertLine> kinds;
    InsertRecord accepted;
    std::string_view line;
    // Every whole line is sorted. The record is kept only for the last accepted line.
    while (log.next_line(&line)) {
        InsertRecord record;
        kinds.push_back(read_insert_line(line, &record));
        if (kinds.back() == InsertLine::kAccepted) accepted = record;
    }
    EXPECT_EQ(log.unfinished_line(), "");
    // The log holds at least the open, the accepted insert and the refused insert, and the two
    // inserts are the last two lines in the order they were sent.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), InsertLine::kOther);  // the open
    EXPECT_EQ(kinds[kinds.size() - 2], InsertLine::kAccepted);
    EXPECT_EQ(kinds.back(), InsertLine::kRefused);

    EXPECT_EQ(accepted.id, 0xFFFFFFFFu);
    EXPECT_EQ(accepted.enable, 0xFFu);
    for (int i = 0; i < kOverlayAreaCount; ++i) {
        SCOPED_TRACE(i);
        const OverlayArea& want = sent.areas[i];
        const InsertArea& got = accepted.areas[i];
        EXPECT_EQ(got.enable, want.enable);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.pitch, want.pitch);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.total_size, want.total_size);
        EXPECT_EQ(got.start_x, want.start_x);
        EXPECT_EQ(got.start_y, want.start_y);
        EXPECT_EQ(got.clut_offset, want.clut_offset);
        EXPECT_EQ(got.data_offset, want.data_offset);
    }
}

}  // namespace
