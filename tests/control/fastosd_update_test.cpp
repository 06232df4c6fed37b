// SPDX-License-Identifier: MIT
//
// The same-as-fast-OSD pass driven in-process against a simulator root.
#include <gtest/gtest.h>


#include <cstdio>
#include <functional>
#include <string>

#include "control/fastosd_pass.h"
#include "control/tick_timer.h"
#include "control/update_tick.h"
#include "core/stamp.h"
#include "overlay/buffer/overlay_buffer.h"
#include "support/fastosd_resources.h"
#include "support/mapped_buffer.h"
#include "support/request_log.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FastOsdTick : public testing::Test {
protected:
    void SetUp() override {
        write_test_camera_properties(root);
        write_test_glyph_set(root, 3, standard_test_glyphs(16, 48));
        write_test_glyph_set(root, 2, standard_test_glyphs(12, 24));
        write_test_icons(root, "osd_res_8bit_1920_1080");
        write_test_icons(root, "osd_res_8bit_1280_720");
    }
    void TearDown() override { unmap_sim_overlay(); }

    bool start(const std::vector<std::string>& driver_lines, std::initializer_list<int> streams) {
        if (!map_sim_overlay(root, driver_lines)) return false;
        stamp = default_stamp();
        select_streams(&stamp, streams);
        submitted = false;
        return true;
    }

    // One pass, as the tick runs it (at the start-up period until a pass
    // submitted), returning 0 or -1 and what it printed.
    int pass(std::string* out = nullptr) {
        testing::internal::CaptureStdout();
        last_result = update_all_overlay_same_fastosd(stamp, !submitted);
        if (last_result > 0) submitted = true;
        fflush(stdout);
        std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return last_result < 0 ? -1 : 0;
    }

    std::vector<LoggedRequest> inserts() const {
        return requests_named(read_request_log(root.path()), "set_overlay_insert");
    }

    TempSimRoot root;
    Stamp stamp = default_stamp();
    bool submitted = false;  // a pass submitted: the tick runs at its slow period
    int last_result = 0;
};

TEST_F(FastOsdTick, NoStreamSelectedSubmitsNothingAndKeepsThePeriod) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {}));
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(pass(), 0);
    EXPECT_TRUE(inserts().empty());
    EXPECT_TRUE(requests_named(read_request_log(root.path()), "stream_state").empty());
    EXPECT_EQ(last_result, 0);
}

TEST_F(FastOsdTick, ComposesAndSubmitsOneStreamIntoItsSlot) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    std::string out;
    ASSERT_EQ(pass(&out), 0) << out;
    EXPECT_EQ(last_result, 1);
    std::vector<LoggedRequest> sent = inserts();
    ASSERT_EQ(sent.size(), 1u) << out;
    EXPECT_EQ(sent[0].number("id"), 1);
    EXPECT_EQ(sent[0].number("enable"), 1);
    // Areas lie back to back from the start of slot 3, logo first.
    const long slot = 16384 + static_cast<long>(stream_budget) * 3;
    EXPECT_EQ(sent[0].area_number(0, "data_offset"), slot);
    long expected = slot;
    for (int area = 0; area < 12; area++) {
        SCOPED_TRACE(area);
        EXPECT_EQ(sent[0].area_number(area, "enable"), 1);
        EXPECT_EQ(sent[0].area_number(area, "data_offset"), expected);
        expected += sent[0].area_number(area, "total_size");
    }
    // Logo 180 x 100 at (0, 976): pitch 192; box 1 through area 0's table.
    EXPECT_EQ(sent[0].area_number(0, "pitch"), 192);
    EXPECT_EQ(sent[0].area_number(0, "start_y"), 976);
    EXPECT_EQ(sent[0].area_number(1, "clut_offset"), 0);
    EXPECT_EQ(sent[0].area_number(1, "width"), 768);
    EXPECT_EQ(sent[0].area_number(11, "clut_offset"), 6144);
}

// Items switched off in the configuration take no area; with one unit the
// other reading and its unit picture are left out too.
TEST_F(FastOsdTick, ConfiguredItemsOffTakeNoArea) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    stamp.config.shown[kItemLogo] = false;
    stamp.config.shown[kItemDate] = false;
    stamp.config.units = TemperatureUnits::kFahrenheit;
    std::string out;
    ASSERT_EQ(pass(&out), 0) << out;
    const std::vector<LoggedRequest> sent = inserts();
    ASSERT_EQ(sent.size(), 1u);
    // Areas: 0 logo, 1-2 boxes, 3 battery, 4 moon, 5-6 unit pictures
    // (Fahrenheit, Celsius), 7-11 texts (camera id, F, C, date, time).
    const int off[] = {0, 6, 9, 10};
    const int on[] = {1, 2, 3, 4, 5, 7, 8, 11};
    for (int area : off) EXPECT_EQ(sent[0].area_number(area, "enable"), 0) << area;
    for (int area : on) EXPECT_EQ(sent[0].area_number(area, "enable"), 1) << area;
    // The boxes are shown through the hidden logo's colour table, and a
    // second pass says nothing new.
    EXPECT_EQ(sent[0].area_number(1, "clut_offset"), 0);
    ASSERT_EQ(pass(&out), 0);
    EXPECT_EQ(out.find("should fill"), std::string::npos) << out;
    EXPECT_EQ(inserts().back().area_number(0, "enable"), 0);
    EXPECT_EQ(inserts().back().area_number(1, "enable"), 1);
}

// The integrator's lines take the areas of the items switched off, in line
// order, made of the glyph set's characters only: a line the set cannot
// spell is left out with one line, said once, and takes no area.
TEST_F(FastOsdTick, TextLinesTakeTheAreasOfItemsSwitchedOff) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    stamp.config.shown[kItemDate] = false;
    stamp.config.units = TemperatureUnits::kFahrenheit;  // frees areas 6 and 9
    const char* lines[kTextLineCount] = {"GATE 3", "trail", "NORTH", "EAST"};
    for (int i = 0; i < kTextLineCount; i++)
        snprintf(stamp.config.line_text[i], sizeof stamp.config.line_text[i], "%s", lines[i]);
    std::string out;
    ASSERT_EQ(pass(&out), 0) << out;
    EXPECT_TRUE(contains(out, "text line 2: the glyph set for 1920x1080 has no character 1 of the line: left out\n"))
        << out;
    const LoggedRequest r = inserts().back();
    struct Area { int area; long start_y; };
    const Area taken[] = {{6, 832}, {9, 928}, {10, 976}};  // lines 1, 3 and 4
    for (const Area& a : taken) {
        SCOPED_TRACE(a.area);
        EXPECT_EQ(r.area_number(a.area, "enable"), 1);
        EXPECT_EQ(r.area_number(a.area, "start_x"), 960);
        EXPECT_EQ(r.area_number(a.area, "start_y"), a.start_y);
        EXPECT_EQ(r.area_number(a.area, "clut_offset"), r.area_number(7, "clut_offset"));
    }
    // The stamp's own texts are all there, before the lines in the slot.
    for (int area : {7, 8, 11}) {
        EXPECT_EQ(r.area_number(area, "enable"), 1) << area;
        EXPECT_LT(r.area_number(area, "data_offset"), r.area_number(6, "data_offset")) << area;
    }
    ASSERT_EQ(pass(&out), 0);
    EXPECT_FALSE(contains(out, "text line")) << out;
    // A line taken away gives its area back: nothing is shown there.
    stamp.config.line_text[0][0] = '\0';
    ASSERT_EQ(pass(&out), 0);
    EXPECT_EQ(inserts().back().area_number(6, "enable"), 1);  // line 3 moved up into it
    EXPECT_EQ(inserts().back().area_number(6, "start_y"), 928);
    EXPECT_EQ(inserts().back().area_number(10, "enable"), 0);
}

TEST_F(FastOsdTick, TwoStreamsEachGetTheirOwnSlotRecordAndBitmaps) {
    ASSERT_TRUE(start({"stream 0 2 1280 720", "stream 1 2 1920 1080"}, {0, 1}));
    ASSERT_EQ(pass(), 0);
    ASSERT_EQ(pass(), 0);
    std::vector<LoggedRequest> sent = inserts();
    ASSERT_EQ(sent.size(), 4u);
    for (int i = 0; i < 4; i++) {
        const long stream = i % 2;
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].number("id"), stream);
        EXPECT_EQ(sent[i].area_number(0, "data_offset"), 16384 + static_cast<long>(stream_budget) * (stream + 2));
        // Logo, boxes and icons in both streams, not only the first composed.
        for (int area = 0; area <= 6; area++) EXPECT_EQ(sent[i].area_number(area, "enable"), 1) << area;
    }
    // Each stream's box was drawn into its own slot.
    const uint8_t* box0 = overlay_buffer + overlay_inserts[0].areas[1].data_offset;
    const uint8_t* box1 = overlay_buffer + overlay_inserts[1].areas[1].data_offset;
    EXPECT_EQ(box0[0], 255);
    EXPECT_EQ(box1[0], 255);
}

TEST_F(FastOsdTick, SkipsStreamsNotReadyUnsupportedOrWithoutASlot) {
    ASSERT_TRUE(start({"stream 0 1 1920 1080", "stream 1 2 1024 768", "stream 6 2 1920 1080"}, {0, 1, 6}));
    std::string out;
    ASSERT_EQ(pass(&out), 0);
    EXPECT_EQ(out,
              "Not support resolution 1024x768  to auto do ovleray yet, stream_id:1 \n"
              "Stream 6 has no data slot in the overlay buffer, skipped\n");
    EXPECT_TRUE(inserts().empty());
    EXPECT_EQ(requests_named(read_request_log(root.path()), "stream_format").size(), 1u);
}

TEST_F(FastOsdTick, StreamQueryFailuresSkipTheStream) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080", "fail stream_format"}, {1}));
    std::string out;
    ASSERT_EQ(pass(&out), 0);
    EXPECT_EQ(out, "Get format error for stream_id:1\nget_stream_format error, stream_id:1\n");
    root.write_file("dev/iav", driver_config({"stream 1 2 1920 1080", "fail stream_state"}));
    ASSERT_EQ(pass(&out), 0);
    EXPECT_EQ(out, "Get stream:1 state failed\nget_stream_state error stream_id:1\n");
    EXPECT_TRUE(inserts().empty());
}

TEST_F(FastOsdTick, MissingGlyphFileIsRetriedOnTheNextTick) {
    const std::string memory = root.read_file("etc/init.d/Qirel_Res/ttf/3_f_m.bin");
    root.remove("etc/init.d/Qirel_Res/ttf/3_f_m.bin");
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    std::string out;
    testing::internal::CaptureStderr();
    ASSERT_EQ(pass(&out), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error open file /etc/init.d//Qirel_Res/ttf/3_f_m.bin\n");
    EXPECT_EQ(out, "load_stream_font_resource_to_mem failed, stream_id:1 res_index:0\n");
    EXPECT_TRUE(inserts().empty());

    root.write_file("etc/init.d/Qirel_Res/ttf/3_f_m.bin", memory);
    ASSERT_EQ(pass(&out), 0);
    EXPECT_EQ(inserts().size(), 1u) << out;
}

TEST_F(FastOsdTick, RefusedSubmissionFailsTheTickAndClearsRunning) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080", "fail set_overlay_insert"}, {1}));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    overlay_update_tick(stamp);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(out, "update_all_overlay_same_fastosd failed!\n")) << out;
    EXPECT_EQ(err, "IAV_IOC_SET_OVERLAY_INSERT: Input/output error\n");
    EXPECT_FALSE(daemon_running());
    EXPECT_FALSE(tick_timer_slowed());
    // Later ticks return at once.
    overlay_update_tick(stamp);
    EXPECT_EQ(requests_named(read_request_log(root.path()), "stream_state").size(), 1u);
}

// What a record shows, without its sequence number and time.
std::string record_of(const LoggedRequest& request) { return request.line.substr(request.line.find("\"id\"")); }

TEST_F(FastOsdTick, PictureOverTheBudgetIsLeftOutAndTheTextsStay) {
    struct Case {
        const char* what;
        int logo_width, logo_height;
        int area_size;  // rows rounded up to 4, columns to 32
    };
    const Case cases[] = {
        // 307200 bytes: more than the 262144 of the stream's budget.
        {"larger than the budget", 1024, 300, 307200},
        // 256000 bytes fit, but then the texts would not: the logo gives way.
        {"leaving too little for the texts", 1024, 250, 258048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_test_bmp(root, "/etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/osdlogo-8bit.bmp", c.logo_width,
                       c.logo_height, 1);
        ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
        const size_t before = inserts().size();
        std::string out;
        ASSERT_EQ(pass(&out), 0) << out;
        const std::string size = std::to_string(c.area_size);
        EXPECT_TRUE(contains(out, "osdlogo-8bit.bmp takes " + size + " bytes, more than the ")) << out;
        EXPECT_TRUE(contains(out, "-byte budget left for it: left out\n")) << out;
        // Only the logo: the pictures that gave way on a try are not named.
        EXPECT_EQ(out.find("left out"), out.rfind("left out")) << out;
        std::vector<LoggedRequest> sent = inserts();
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().area_number(0, "enable"), 0);
        for (int area = 3; area <= 11; ++area) EXPECT_EQ(sent.back().area_number(area, "enable"), 1) << area;
        // The next pass says nothing of it again and writes the same record.
        ASSERT_EQ(pass(&out), 0);
        EXPECT_FALSE(contains(out, "left out")) << out;
        sent = inserts();
        ASSERT_EQ(sent.size(), before + 2);
        EXPECT_EQ(record_of(sent[before + 1]), record_of(sent[before]));
        unmap_sim_overlay();
    }
}

TEST_F(FastOsdTick, TextsThatDoNotFitFailThePass) {
    // 16384 + 8 x 4096: not even the texts fit once every picture gave way.
    ASSERT_TRUE(start({"buffer_size 49152", "stream 1 2 1920 1080"}, {1}));
    std::string out;
    EXPECT_EQ(pass(&out), -1);
    EXPECT_TRUE(contains(out, "can not be larger than the buffer size [4096]\n")) << out;
    EXPECT_TRUE(inserts().empty());
    // Nothing was written outside the stream's own slot (slot 3).
    for (uint32_t i = 0; i < 8 * 4096; i++) {
        if (i >= 3 * 4096 && i < 4 * 4096) continue;
        ASSERT_EQ(overlay_buffer[16384 + i], 0) << i;
    }
}

// After each fault clears, the record is again the one of the first pass.
TEST_F(FastOsdTick, StreamComesBackWholeAfterAFaultClears) {
    const std::string res = "/etc/init.d/Qirel_Res/";
    const std::string logo = res + "osd_res_8bit_1920_1080/osdlogo-8bit.bmp";
    const std::string glyph_memory = res + "ttf/3_f_m.bin";
    struct Fault {
        const char* what;
        std::function<void()> apply;
        std::function<void()> clear;
        bool hidden;  // the stream cannot be drawn meanwhile
    };
    std::string saved;
    const Fault faults[] = {
        {"logo gone (the boxes go with it)", [&] { saved = root.read_file(logo); root.remove(logo); },
         [&] { root.write_file(logo, saved); }, false},
        {"glyph memory cut short", [&] { saved = root.read_file(glyph_memory); root.write_file(glyph_memory, "xx"); },
         [&] { root.write_file(glyph_memory, saved); }, true},
        {"stream at a size without a layout",
         [&] { root.write_file("dev/iav", driver_config({"stream 1 2 1024 768"})); },
         [&] { root.write_file("dev/iav", driver_config({"stream 1 2 1920 1080"})); }, true},
    };
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    ASSERT_EQ(pass(), 0);
    const std::string first = record_of(inserts().back());
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        f.apply();
        std::string out;
        ASSERT_EQ(pass(&out), 0);
        const LoggedRequest during = inserts().back();
        if (f.hidden) {
            EXPECT_EQ(during.number("enable") & 1, 0) << out;
            EXPECT_TRUE(contains(out, "Stream 1 is hidden until it can be drawn again: ")) << out;
            ASSERT_EQ(pass(&out), 0);
            EXPECT_FALSE(contains(out, "is hidden")) << out;
        } else {
            EXPECT_EQ(during.area_number(0, "enable"), 0);
            EXPECT_EQ(during.area_number(1, "enable"), 0);
        }
        f.clear();
        ASSERT_EQ(pass(&out), 0) << out;
        EXPECT_EQ(record_of(inserts().back()), first) << out;
    }
}

TEST_F(FastOsdTick, StartUpTickSaysACauseOnceUntilItChanges) {
    // Nothing submitted yet: the 10 ms tick runs, and each cause is said once.
    ASSERT_TRUE(start({"stream 1 2 640 360"}, {1}));
    std::string all;
    for (int i = 0; i < 5; ++i) {
        std::string out;
        ASSERT_EQ(pass(&out), 0);
        all += out;
    }
    EXPECT_EQ(all, "Not support resolution 640x360  to auto do ovleray yet, stream_id:1 \n");
    root.write_file("dev/iav", driver_config({"stream 1 2 848 480"}));  // no glyph set for it
    testing::internal::CaptureStderr();
    all.clear();
    for (int i = 0; i < 5; ++i) {
        std::string out;
        ASSERT_EQ(pass(&out), 0);
        all += out;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(all, "load_stream_font_resource_to_mem failed, stream_id:1 res_index:2\n");
    EXPECT_EQ(err, "Error open file /etc/init.d//Qirel_Res/ttf/1_f_i.bin\n");
    EXPECT_TRUE(inserts().empty());
}

// What a pass said but its clock line, which every stream-pass says.
std::string without_clock_lines(const std::string& out) {
    std::string kept;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        if (line.rfind("[update_datetime_moonphase_info:", 0) != 0) kept += line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return kept;
}

// A lasting cause on one stream while the other is shown, so on the slowed
// ticks: its lines are said on the pass that meets it and on no later one,
// and said again, the same, when it clears and comes back.
TEST_F(FastOsdTick, LastingCausesAreSaidOncePerCauseOnEveryTick) {
    const std::string logo = "etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/osdlogo-8bit.bmp";
    const std::string logo_bytes = root.read_file(logo);
    const std::vector<std::string> good = {"stream 0 2 1280 720", "stream 1 2 1920 1080"};
    const struct {
        const char* what;
        std::function<void()> cause;
        const char* said;  // part of what the first pass says
    } cases[] = {
        {"a stream resized to a size without a layout",
         [&] { root.write_file("dev/iav", driver_config({"stream 0 2 1280 720", "stream 1 2 640 360"})); },
         "Not support resolution 640x360"},
        {"a logo cut short", [&] { root.write_file(logo, logo_bytes.substr(0, 100)); }, "should fill region_id:0"},
        {"a logo missing", [&] { root.remove(logo); }, "Cann't open the file /etc/init.d//Qirel_Res/osd_res_8bit_1920_1080//osdlogo-8bit.bmp"},
        {"a driver that refuses the stream's state",
         [&] { root.write_file("dev/iav", driver_config({"stream 0 2 1280 720", "stream 1 2 1920 1080", "fail stream_state 4"})); },
         "get_stream_state error stream_id:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(start(good, {0, 1}));
        std::string out;
        ASSERT_EQ(pass(&out), 0) << out;
        ASSERT_TRUE(submitted);
        std::string first;
        for (int round = 0; round < 2; ++round) {
            c.cause();
            ASSERT_EQ(pass(&out), 0) << out;
            EXPECT_TRUE(contains(out, c.said)) << out;
            if (round == 0) first = without_clock_lines(out);
            EXPECT_EQ(without_clock_lines(out), first);
            for (int later = 0; later < 4; ++later) {
                ASSERT_EQ(pass(&out), 0);
                EXPECT_EQ(without_clock_lines(out), "") << "pass " << later;
            }
            // Cleared: the stream is drawn as it was.
            root.write_file("dev/iav", driver_config(good));
            root.write_file(logo, logo_bytes);
            ASSERT_EQ(pass(&out), 0) << out;
            EXPECT_FALSE(contains(out, c.said)) << out;
            EXPECT_EQ(inserts().back().number("id"), 1) << out;
            EXPECT_EQ(inserts().back().number("enable") & 1, 1) << out;
        }
        unmap_sim_overlay();
    }
}

TEST_F(FastOsdTick, BootModeDecidesWhetherTheTickEndsTheDaemon) {
    // Boot mode 1 with /etc/inittab present: the daemon stays.
    root.write_file("proc/device-tree/kx_boot_mode", "1");
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(inserts().size(), 1u);
    // Once /etc/inittab is gone the next tick ends the process, overlays shown.
    root.remove("etc/inittab");
    EXPECT_EXIT(update_all_overlay_same_fastosd(stamp, false), testing::ExitedWithCode(0), "");
}

TEST_F(FastOsdTick, MissingBootModeSkipsTheExitTestOnce) {
    root.remove("proc/device-tree/kx_boot_mode");
    root.remove("etc/inittab");
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    std::string out;
    ASSERT_EQ(pass(&out), 0);
    EXPECT_EQ(out.rfind("****Open /proc/device-tree/kx_boot_mode error\n", 0), 0u) << out;
    // The auto mode stays, so later ticks keep the daemon running.
    ASSERT_EQ(pass(&out), 0);
    EXPECT_FALSE(contains(out, "kx_boot_mode")) << out;
    EXPECT_EQ(inserts().size(), 2u);
}

}  // namespace
