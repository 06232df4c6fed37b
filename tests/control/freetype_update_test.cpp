// SPDX-License-Identifier: MIT
//
// The FreeType mode's pass driven in-process against a simulator root: which
// streams it composes, where their areas go, when it fails and when it slows
// the tick.
#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "control/freetype_pass.h"
#include "control/tick_timer.h"
#include "control/update_tick.h"
#include "core/resolutions.h"
#include "core/stamp.h"
#include "overlay/buffer/overlay_buffer.h"
#include "platform/sim/sim_clock.h"
#include "push_value.h"
#include "status/pushed_values.h"
#include "support/fastosd_resources.h"
#include "support/mapped_buffer.h"
#include "support/request_log.h"
#include "text2bitmap.h"

namespace {

constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kCameraFont[] = "/etc/init.d/Qirel_Res/ttf/vector.ttf";
constexpr char kAdc[] = "sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw";
// 2021-03-08 20:01:52 UTC.
constexpr time_t kNow = 1615233712;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FreeTypePass : public testing::Test {
protected:
    void SetUp() override {
        // The pass arms the real-time timer; its signal must not end the tests.
        signal(SIGALRM, SIG_IGN);
        new_root();
    }
    // A fresh camera: the simulator starts a new request log and new
    // request counts for it.
    void new_root() {
        root_ = std::make_unique<TempSimRoot>();
        const TempSimRoot& root = *root_;
        root.write_file("etc/inittab", "");
        root.write_file("proc/device-tree/kx_boot_mode", "0");
        root.write_file("proc/device-tree/kx_time_zone", "8");
        root.write_file("proc/device-tree/kx_camera_bat_index", "3");
        root.write_file("proc/device-tree/kx_camraidstr", "CAM42");
        root.write_file(kAdc, "1500");  // 34 degrees Fahrenheit, 1 Celsius
        root.write_file("sys/class/gpio/gpio52/value", "0");
        root.write_file("sys/class/gpio/gpio53/value", "0");
        const std::string font = file_bytes(kHostFont);
        ASSERT_FALSE(font.empty()) << kHostFont;
        root.write_file(kCameraFont, font);
        write_test_icons(root, "osd_res_8bit_1920_1080");
        write_test_icons(root, "osd_res_8bit_1280_720");
    }
    const TempSimRoot& root() const { return *root_; }
    void TearDown() override {
        stop_tick_timer();
        stop();
    }
    void stop() {
        text2bitmap_lib_deinit();
        sim_clock_release();
        unmap_sim_overlay();
    }

    // Maps the buffer of a driver with `driver_lines`, selects `streams` and
    // sets up the daemon as start-up does in this mode.
    bool start(const std::vector<std::string>& driver_lines, std::initializer_list<int> streams) {
        if (!map_sim_overlay(root(), driver_lines)) return false;
        stamp = default_stamp();
        stamp.mode = ComposeMode::kFreeType;
        snprintf(stamp.font_path, sizeof stamp.font_path, "%s", kCameraFont);
        select_streams(&stamp, streams);
        submitted = false;
        sim_clock_fix(kNow);
        return text2bitmap_lib_init(&kTextPixels) == 0;
    }

    // One pass, as the tick runs it (at the start-up period until a pass
    // submitted), returning 0 or -1 and what it printed.
    int pass(std::string* out = nullptr) {
        testing::internal::CaptureStdout();
        const int result = update_all_overlay(stamp, !submitted);
        if (result > 0) submitted = true;
        fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return result < 0 ? -1 : 0;
    }

    // The view a pass computes of stream 1 at 1920 x 1080.
    StreamView view_of_1080p() {
        StreamView view;
        testing::internal::CaptureStdout();
        freetype_stream_view(stamp, FrameSize{1920, 1080}, resolution_index(1920, 1080), &view);
        testing::internal::GetCapturedStdout();
        return view;
    }

    std::vector<LoggedRequest> requests(const std::string& name) const {
        return requests_named(read_request_log(root().path()), name);
    }

    static long slot_offset(int slot) { return 16384 + static_cast<long>(stream_budget) * slot; }

    std::unique_ptr<TempSimRoot> root_;
    Stamp stamp = default_stamp();
    bool submitted = false;  // a pass submitted: the tick runs at its slow period
};

TEST_F(FreeTypePass, ComposesTheTenAreasOfOneStreamIntoItsSlot) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    std::string out;
    ASSERT_EQ(pass(&out), 0) << out;
    const StreamView view = view_of_1080p();
    EXPECT_STREQ(view.pictures[kBmpLogo].path, "/etc/init.d//Qirel_Res/osd_res_8bit_1920_1080//osdlogo-8bit.bmp");
    EXPECT_STREQ(view.texts[kTextCameraId].text, "CAM42");
    EXPECT_STREQ(view.texts[kTextTime].text, "20:01:52");
    // The background boxes of the other mode are not drawn here: no area
    // fails on a picture without a file.
    EXPECT_FALSE(contains(out, "Insert bmp overlay failed")) << out;

    const std::vector<LoggedRequest> sent = requests("set_overlay_insert");
    ASSERT_EQ(sent.size(), 1u);
    const LoggedRequest& r = sent[0];
    EXPECT_EQ(r.number("id"), 1);
    EXPECT_EQ(r.number("enable"), 1);

    struct Area { int area; long enable, width, height, start_x, start_y, clut_offset; };
    const Area areas[] = {
        {0, 1, 96, 48, 960, 1032, 6144},   // camera id
        {1, 1, 96, 48, 1384, 1032, 6144},  // "34°F", in the first unit box
        {2, 1, 96, 48, 1480, 1032, 6144},  // "1°C", in the second
        {3, 1, 192, 48, 1576, 1032, 6144}, // date
        {4, 1, 160, 48, 1760, 1032, 6144}, // time
        {5, 1, 192, 100, 4, 976, 3072},    // logo, 180 x 100
        {6, 0, 0, 0, 0, 0, 0},
        {7, 0, 0, 0, 0, 0, 0},
        {8, 1, 64, 40, 1244, 1032, 8192},  // battery, off the text table's slot
        {9, 1, 64, 40, 1340, 1036, 7168},  // moon
        {10, 0, 0, 0, 0, 0, 0},
        {11, 0, 0, 0, 0, 0, 0},
    };
    long expected_offset = slot_offset(6);
    for (const Area& a : areas) {
        SCOPED_TRACE(a.area);
        EXPECT_EQ(r.area_number(a.area, "enable"), a.enable);
        EXPECT_EQ(r.area_number(a.area, "width"), a.width);
        EXPECT_EQ(r.area_number(a.area, "height"), a.height);
        EXPECT_EQ(r.area_number(a.area, "start_x"), a.start_x);
        EXPECT_EQ(r.area_number(a.area, "start_y"), a.start_y);
        EXPECT_EQ(r.area_number(a.area, "clut_offset"), a.clut_offset);
        if (!a.enable) continue;
        // Back to back from the start of slot 6, failed areas taking no room.
        EXPECT_EQ(r.area_number(a.area, "data_offset"), expected_offset);
        EXPECT_EQ(r.area_number(a.area, "total_size"), a.width * a.height);
        expected_offset += r.area_number(a.area, "total_size");
    }
}

// The configuration's choices reach the pass: items switched off take no
// area, a single reading takes the first unit box, the name replaces the
// boot loader's id, and the time is local in the chosen order.
TEST_F(FreeTypePass, ConfiguredItemsUnitAndNameShapeTheAreas) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    stamp.config.units = TemperatureUnits::kCelsius;
    stamp.config.shown[kItemLogo] = false;
    stamp.config.shown[kItemMoon] = false;
    stamp.config.date_order = DateOrder::kYearMonthDay;
    ASSERT_TRUE(parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", &stamp.config.zone));
    stamp.config.zone_set = true;
    snprintf(stamp.config.camera_name, sizeof stamp.config.camera_name, "%s", "Gate 3");
    stamp.config.name_set = true;
    std::string out;
    ASSERT_EQ(pass(&out), 0) << out;
    // The configured name stands instead of the boot loader's id, which is
    // not even read.
    EXPECT_FALSE(contains(out, "kx_camraidstr")) << out;
    const StreamView view = view_of_1080p();
    EXPECT_STREQ(view.texts[kTextCameraId].text, "Gate 3");
    EXPECT_STREQ(view.texts[kTextDate].text, "2021-03-08");
    EXPECT_STREQ(view.texts[kTextTime].text, "21:01:52");  // CET in March
    const LoggedRequest r = requests("set_overlay_insert").back();
    struct Area { int area; long enable, width, start_x; };
    const Area areas[] = {
        {0, 1, 256, 960},   // the name's wider box
        {1, 0, 0, 0},       // Fahrenheit off
        {2, 1, 96, 1384},   // Celsius in the first unit box
        {3, 1, 192, 1576},
        {4, 1, 160, 1760},
        {5, 0, 0, 0},       // logo off
        {8, 1, 64, 1244},   // battery
        {9, 0, 0, 0},       // moon off
    };
    for (const Area& a : areas) {
        SCOPED_TRACE(a.area);
        EXPECT_EQ(r.area_number(a.area, "enable"), a.enable);
        if (!a.enable) continue;
        EXPECT_EQ(r.area_number(a.area, "width"), a.width);
        EXPECT_EQ(r.area_number(a.area, "start_x"), a.start_x);
    }
}

// The battery icon is loaded into area 8, whose slot by the bitmap rule would
// be the text table's: the texts must still be shown in their own colour.
TEST_F(FreeTypePass, BatteryIconLeavesTheTextColourTableIntact) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    ASSERT_EQ(pass(), 0);
    ASSERT_EQ(overlay_inserts[1].areas[8].enable, 1);
    const ClutEntry* text = reinterpret_cast<const ClutEntry*>(overlay_buffer + 6144);
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text[i].alpha, i == 30 ? 0 : i);
        EXPECT_EQ(text[i].y, 235);
    }
    // The battery's own table: its palette (entry 255 black, the key,
    // see-through), every other entry opaque.
    const ClutEntry* battery = reinterpret_cast<const ClutEntry*>(overlay_buffer + 8192);
    EXPECT_EQ(battery[2].alpha, 255);
    EXPECT_EQ(battery[255].alpha, 0);
}

TEST_F(FreeTypePass, TwoStreamsAreComposedIntoTheirOwnSlots) {
    ASSERT_TRUE(start({"stream 0 2 1280 720", "stream 1 2 1920 1080"}, {0, 1}));
    std::string out;
    ASSERT_EQ(pass(&out), 0) << out;
    const std::vector<LoggedRequest> sent = requests("set_overlay_insert");
    ASSERT_EQ(sent.size(), 2u);
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(sent[s].number("id"), s);
        EXPECT_EQ(sent[s].area_number(0, "data_offset"), slot_offset(5 + s));
        for (int area : {0, 1, 2, 3, 4, 5, 8, 9}) EXPECT_EQ(sent[s].area_number(area, "enable"), 1) << area;
    }
    // 720p boxes are 24 rows high, the date box 108 wide (pitch 128).
    EXPECT_EQ(sent[0].area_number(3, "height"), 24);
    EXPECT_EQ(sent[0].area_number(3, "pitch"), 128);
    EXPECT_EQ(sent[0].area_number(4, "start_x"), 1184);
    EXPECT_EQ(sent[1].area_number(3, "height"), 48);
    EXPECT_EQ(sent[1].area_number(3, "pitch"), 192);
}

TEST_F(FreeTypePass, SkipsStreamsNotReadyUnsupportedOrWithoutASlot) {
    ASSERT_TRUE(start({"stream 0 1 1920 1080", "stream 1 2 1920 720", "stream 2 2 1920 1080", "stream 3 2 1920 1080"},
                      {0, 1, 2, 3}));
    std::string out;
    ASSERT_EQ(pass(&out), 0) << out;
    // Stream 0, not ready, is passed over without a word.
    EXPECT_EQ(out.rfind("Not support resolution 1920x720  to auto do ovleray yet, stream_id:1 \n", 0), 0u) << out;
    EXPECT_TRUE(contains(out, "Stream 3 has no data slot in the overlay buffer, skipped\n")) << out;
    const std::vector<LoggedRequest> sent = requests("set_overlay_insert");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number("id"), 2);
    EXPECT_EQ(sent[0].area_number(0, "data_offset"), slot_offset(7));
    // Stream 3 is refused before the driver is asked about it.
    for (const LoggedRequest& q : requests("stream_state")) EXPECT_NE(q.number("id"), 3) << q.line;
}

TEST_F(FreeTypePass, StreamQueriesThatFailSkipTheStream) {
    struct Case { const char* rule; const char* out; };
    const Case cases[] = {
        {"fail stream_state", "Get stream:1 state failed\nget_stream_state error stream_id:1\n"},
        {"fail stream_format", "Get format error for stream_id:1\nget_stream_format error, stream_id:1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        new_root();
        ASSERT_TRUE(start({"stream 1 2 1920 1080", c.rule}, {1}));
        std::string out;
        EXPECT_EQ(pass(&out), 0);
        EXPECT_EQ(out, c.out);
        EXPECT_TRUE(requests("set_overlay_insert").empty());
        stop();
    }
}

TEST_F(FreeTypePass, FailsThePassWhenAStreamExceedsItsBudgetOrIsRefused) {
    struct Case { const char* rule; const char* out_part; };
    const Case cases[] = {
        // A budget of 8000 bytes: the camera id's 4608 fit, the Fahrenheit
        // box's 4608 more do not.
        {"buffer_size 80384",
         "overlay size: total size [9216] of all areas can not be larger than the buffer size [8000]\n"},
        {"fail set_overlay_insert", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        new_root();
        ASSERT_TRUE(start({"stream 1 2 1920 1080", c.rule}, {1}));
        std::string out;
        EXPECT_EQ(pass(&out), -1);
        EXPECT_TRUE(contains(out, c.out_part)) << out;
        EXPECT_FALSE(submitted);
        stop();
    }
    // The refused area wrote nothing past the one that fits.
    new_root();
    ASSERT_TRUE(start({"stream 1 2 1920 1080", "buffer_size 80384"}, {1}));
    ASSERT_EQ(pass(), -1);
    const uint8_t* slot = stream_slot_start(6);
    for (uint32_t i = 4608; i < stream_budget; i++) ASSERT_EQ(slot[i], 0) << i;
    EXPECT_TRUE(requests("set_overlay_insert").empty());
}

TEST_F(FreeTypePass, FontMissingAtStartIsUsedOnceItArrivesOrChanges) {
    const std::string font = root().read_file(kCameraFont);
    root().remove(kCameraFont);
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    std::string out;
    ASSERT_EQ(pass(&out), 0);
    EXPECT_TRUE(contains(out, "text_set_font error")) << out;
    for (int area = 0; area < 5; ++area) EXPECT_EQ(requests("set_overlay_insert").back().area_number(area, "enable"), 0);
    // While the file stays missing nothing is said again.
    ASSERT_EQ(pass(&out), 0);
    EXPECT_FALSE(contains(out, "text_set_font")) << out;
    EXPECT_FALSE(contains(out, "Insert str overlay failed")) << out;

    root().write_file(kCameraFont, font);
    ASSERT_EQ(pass(&out), 0);
    const LoggedRequest shown = requests("set_overlay_insert").back();
    for (int area = 0; area < 5; ++area) EXPECT_EQ(shown.area_number(area, "enable"), 1) << area;
    const uint8_t* time_rows = overlay_buffer + shown.area_number(4, "data_offset");
    const std::vector<uint8_t> drawn(time_rows, time_rows + shown.area_number(4, "total_size"));

    // Another font copied over it is opened again: the time is drawn anew.
    root().write_file(kCameraFont, file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    ASSERT_EQ(pass(&out), 0) << out;
    const LoggedRequest changed = requests("set_overlay_insert").back();
    ASSERT_EQ(changed.area_number(4, "enable"), 1);
    const uint8_t* new_rows = overlay_buffer + changed.area_number(4, "data_offset");
    EXPECT_NE(std::vector<uint8_t>(new_rows, new_rows + changed.area_number(4, "total_size")), drawn);
}

// The tick slows to one second after the first pass that submitted, and
// only then: a later pass does not arm the timer again.
TEST_F(FreeTypePass, SlowsTheTickToOneSecondOnlyOnceAndOnlyAfterASubmission) {
    ASSERT_TRUE(start({"stream 1 1 1920 1080"}, {1}));
    auto tick = [&] {
        testing::internal::CaptureStdout();
        overlay_update_tick(stamp);
        testing::internal::GetCapturedStdout();
    };
    tick();
    EXPECT_FALSE(tick_timer_slowed());
    EXPECT_EQ(tick_timer_value().it_interval.tv_sec, 0);

    root().write_file("dev/iav", driver_config({"stream 1 2 1920 1080"}));
    // 300 ms into the second: the first slow expiry falls 5 ms past the next.
    sim_clock_fix_ns(static_cast<int64_t>(kNow) * 1000000000LL + 300000000LL);
    tick();
    EXPECT_TRUE(tick_timer_slowed());
    EXPECT_EQ(tick_timer_value().it_interval.tv_sec, 1);
    EXPECT_EQ(tick_timer_value().it_interval.tv_usec, 0);
    EXPECT_EQ(tick_timer_value().it_value.tv_sec, 0);
    EXPECT_EQ(tick_timer_value().it_value.tv_usec, 705000);

    // 10 ms into a later second, in phase: the timer is left as it is.
    sim_clock_fix_ns(static_cast<int64_t>(kNow + 1) * 1000000000LL + 10000000LL);
    tick();
    EXPECT_EQ(tick_timer_value().it_value.tv_usec, 705000);
    EXPECT_EQ(requests("set_overlay_insert").size(), 2u);
    stop_tick_timer();
}

TEST_F(FreeTypePass, NoStreamSelectedSubmitsNothingAndKeepsThePeriod) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {}));
    ASSERT_EQ(pass(), 0);
    EXPECT_TRUE(requests("stream_state").empty());
    EXPECT_FALSE(submitted);
}

// Once a termination signal stopped the daemon, a tick that was already due
// does nothing.
TEST_F(FreeTypePass, TickAfterAStopDoesNothing) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    stop_daemon();
    testing::internal::CaptureStdout();
    overlay_update_tick(stamp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(requests("stream_state").empty());
}

// With /etc/inittab the pass never ends the daemon; without it, a missing
// boot-mode property skips the exit test once and auto mode keeps it going.
TEST_F(FreeTypePass, BootConditionsThatKeepTheDaemonRunning) {
    struct Case { bool inittab; const char* boot_mode; };
    for (const Case& c : {Case{true, "1"}, Case{false, nullptr}}) {
        SCOPED_TRACE(c.inittab);
        new_root();
        if (!c.inittab) root().remove("etc/inittab");
        if (c.boot_mode) root().write_file("proc/device-tree/kx_boot_mode", c.boot_mode);
        else root().remove("proc/device-tree/kx_boot_mode");
        ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
        std::string out;
        ASSERT_EQ(pass(&out), 0);
        EXPECT_EQ(contains(out, "****Open /proc/device-tree/kx_boot_mode error\n"), c.boot_mode == nullptr) << out;
        ASSERT_EQ(pass(&out), 0);
        EXPECT_FALSE(contains(out, "kx_boot_mode")) << out;
        EXPECT_EQ(requests("set_overlay_insert").size(), 2u);
        stop();
    }
}

// A text area that worked on one pass and fails on the next is switched off,
// and the areas after it move up into its room.
TEST_F(FreeTypePass, TextAreaThatFailsLaterIsSwitchedOff) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    ASSERT_EQ(pass(), 0);
    // A name no configuration file would pass: not UTF-8.
    snprintf(stamp.config.camera_name, sizeof stamp.config.camera_name, "%s", "\xff");
    stamp.config.name_set = true;
    std::string out;
    ASSERT_EQ(pass(&out), 0);
    EXPECT_TRUE(contains(out, "---->text_string_convert:928 char_to_wchar error\n")) << out;
    const std::vector<LoggedRequest> sent = requests("set_overlay_insert");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].area_number(0, "enable"), 0);
    EXPECT_EQ(sent[1].area_number(1, "data_offset"), slot_offset(6));
    // The logo is drawn again at its new place.
    const long logo = sent[1].area_number(5, "data_offset");
    EXPECT_EQ(sent[1].area_number(5, "enable"), 1);
    EXPECT_EQ(logo, sent[0].area_number(5, "data_offset") - 96 * 48);
    EXPECT_EQ(overlay_buffer[logo], 1);
    // A lasting cause: not said again on the next passes, said again when
    // it comes back after the name was drawn.
    for (int later = 0; later < 3; ++later) {
        ASSERT_EQ(pass(&out), 0);
        EXPECT_FALSE(contains(out, "char_to_wchar")) << out;
    }
    stamp.config.name_set = false;
    ASSERT_EQ(pass(&out), 0);
    stamp.config.name_set = true;
    ASSERT_EQ(pass(&out), 0);
    EXPECT_TRUE(contains(out, "---->text_string_convert:928 char_to_wchar error\n")) << out;
}

// Whether the area's rows in the buffer hold any ink: a byte other than the
// see-through background.
bool area_has_ink(const LoggedRequest& r, int area) {
    const long offset = r.area_number(area, "data_offset");
    const long size = r.area_number(area, "total_size");
    for (long i = 0; i < size; i++)
        if (overlay_buffer[offset + i] != kTextPixels.background) return true;
    return false;
}

// The integrator's lines take the areas this mode leaves free, after every
// area of the stamp's own: those lie where they would without the lines.
TEST_F(FreeTypePass, ConfiguredTextLinesTakeTheFreeAreasAfterTheStampsOwn) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    ASSERT_EQ(pass(), 0);
    const LoggedRequest without = requests("set_overlay_insert").back();
    snprintf(stamp.config.line_text[0], sizeof stamp.config.line_text[0], "%s", "North gate");
    snprintf(stamp.config.line_text[2], sizeof stamp.config.line_text[2], "%s", "Trail 7");
    std::string out;
    ASSERT_EQ(pass(&out), 0) << out;
    EXPECT_EQ(out.find("text line"), std::string::npos) << out;
    const LoggedRequest r = requests("set_overlay_insert").back();
    for (int area : {0, 1, 2, 3, 4, 5, 8, 9}) {
        SCOPED_TRACE(area);
        for (const char* field : {"enable", "data_offset", "total_size", "start_x", "start_y"})
            EXPECT_EQ(r.area_number(area, field), without.area_number(area, field)) << field;
    }
    const long end_of_own = without.area_number(9, "data_offset") + without.area_number(9, "total_size");
    struct Area { int area; long enable, start_y, data_offset; };
    const Area lines[] = {
        {10, 1, 832, end_of_own},              // line 1
        {11, 0, 0, 0},                         // line 2: none
        {6, 1, 928, end_of_own + 928 * 48},    // line 3
        {7, 0, 0, 0},                          // line 4: none
    };
    for (const Area& a : lines) {
        SCOPED_TRACE(a.area);
        EXPECT_EQ(r.area_number(a.area, "enable"), a.enable);
        if (!a.enable) continue;
        EXPECT_EQ(r.area_number(a.area, "start_x"), 960);
        EXPECT_EQ(r.area_number(a.area, "start_y"), a.start_y);
        EXPECT_EQ(r.area_number(a.area, "width"), 928);
        EXPECT_EQ(r.area_number(a.area, "height"), 48);
        EXPECT_EQ(r.area_number(a.area, "clut_offset"), 6144);
        EXPECT_EQ(r.area_number(a.area, "data_offset"), a.data_offset);
        EXPECT_TRUE(area_has_ink(r, a.area));
    }
    // A line taken out of the configuration switches its area off.
    stamp.config.line_text[2][0] = '\0';
    ASSERT_EQ(pass(), 0);
    EXPECT_EQ(requests("set_overlay_insert").back().area_number(6, "enable"), 0);
    EXPECT_EQ(requests("set_overlay_insert").back().area_number(10, "enable"), 1);
}

// A line pushed by another program replaces the configured one at the next
// pass, and the configured one is back once the file is removed.
TEST_F(FreeTypePass, PushedLineOverridesTheConfiguredOneAtTheNextPass) {
    ASSERT_TRUE(start({"stream 1 2 1920 1080"}, {1}));
    root().use_in_process();
    snprintf(stamp.config.line_text[0], sizeof stamp.config.line_text[0], "%s", "North gate");
    ASSERT_EQ(pushed_values_start(kDefaultValuesFolder), 0);
    ASSERT_EQ(pass(), 0);
    EXPECT_STREQ(view_of_1080p().lines[0].text, "North gate");
    const LoggedRequest first = requests("set_overlay_insert").back();
    const std::string configured(reinterpret_cast<const char*>(overlay_buffer) + first.area_number(10, "data_offset"),
                                 static_cast<size_t>(first.area_number(10, "total_size")));
    const std::string folder = root().host_path("run/stampel/values");
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    ASSERT_EQ(push_value(folder, "line1", "Gate closed 18:00"), "");
    // The main loop takes the watch's news when its descriptor polls
    // readable; nothing is shown before that.
    pollfd p = {pushed_values_fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 3000), 1);
    pushed_values_take_news();
    ASSERT_EQ(pass(), 0);
    EXPECT_STREQ(view_of_1080p().lines[0].text, "Gate closed 18:00");
    const std::vector<LoggedRequest> sent = requests("set_overlay_insert");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].area_number(10, "enable"), 1);
    EXPECT_TRUE(area_has_ink(sent[1], 10));
    // The area's pixels were drawn again from the pushed text.
    const std::string pushed(reinterpret_cast<const char*>(overlay_buffer) + sent[1].area_number(10, "data_offset"),
                             static_cast<size_t>(sent[1].area_number(10, "total_size")));
    EXPECT_NE(pushed, configured);
    ASSERT_EQ(remove((folder + "/line1").c_str()), 0);
    ASSERT_EQ(poll(&p, 1, 3000), 1);
    pushed_values_take_news();
    ASSERT_EQ(pass(), 0);
    EXPECT_STREQ(view_of_1080p().lines[0].text, "North gate");
    pushed_values_reset();
}

// A line wider than its room, or larger than what the stamp's own areas left
// of the budget, is left out with one line, said once; the stamp's texts and
// the pass go on.
TEST_F(FreeTypePass, LineThatDoesNotFitIsLeftOutOnceAndTheStampStays) {
    struct Case { const char* rule; const char* line; const char* said; };
    const Case cases[] = {
        {"buffer_size 1064448", "A line far too long for the half of the frame it may take up here",
         "text line 2 is "},
        // A budget of 80000 bytes: the stamp's own areas take 55040, the
        // line's 928 x 48 do not fit in the rest.
        {"buffer_size 656384", "Trail 7",
         "text line 2 takes 44544 bytes, more than the 24960 bytes of stream 1's 80000-byte budget left for it: "
         "left out\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        new_root();
        ASSERT_TRUE(start({"stream 1 2 1920 1080", c.rule}, {1}));
        snprintf(stamp.config.line_text[1], sizeof stamp.config.line_text[1], "%s", c.line);
        std::string out;
        ASSERT_EQ(pass(&out), 0) << out;
        EXPECT_TRUE(contains(out, c.said)) << out;
        EXPECT_TRUE(contains(out, "left out\n")) << out;
        const LoggedRequest r = requests("set_overlay_insert").back();
        EXPECT_EQ(r.area_number(11, "enable"), 0);
        for (int area : {0, 1, 2, 3, 4}) EXPECT_EQ(r.area_number(area, "enable"), 1) << area;
        for (int later = 0; later < 2; ++later) {
            ASSERT_EQ(pass(&out), 0);
            EXPECT_FALSE(contains(out, "text line")) << out;
        }
        EXPECT_EQ(requests("set_overlay_insert").size(), 3u);
        stop();
    }
}

}  // namespace
