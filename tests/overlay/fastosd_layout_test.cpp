// SPDX-License-Identifier: MIT
//
// The same-as-fast-OSD mode's view: the boot loader's places at each
// resolution.
#include "overlay/fastosd/fastosd_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/resolutions.h"

namespace {

// Date, time, moon 5, battery 3 and camera id are fixed; only the two temperature strings vary
// between cases.
ShownStatus status_with_readings(const char* fahrenheit, const char* celsius) {
    ShownStatus status{};
    snprintf(status.time.date, sizeof status.time.date, "%s", "03/08/2021");
    snprintf(status.time.time, sizeof status.time.time, "%s", "20:01:52");
    status.time.moon_icon = 5;
    snprintf(status.sensors.fahrenheit, sizeof status.sensors.fahrenheit, "%s", fahrenheit);
    snprintf(status.sensors.celsius, sizeof status.sensors.celsius, "%s", celsius);
    status.sensors.battery_icon = 3;
    status.camera_id = "CAM01";
    return status;
}

// The layout adds its own slash after dir, so "/r/" yields paths beginning "/r//".
StreamView view_of(const Stamp& stamp, int res_index, const ShownStatus& status, const char* dir = "/r/") {
    StreamView view;
    fastosd_view(stamp, res_index, dir, status, &view);
    return view;
}

TEST(FastOsdLayout, TemperatureReadingsAreRightAlignedOnTheirBase) {
    struct Case {
        int res_index;
        const char* reading;
        int32_t fahrenheit_x;
        int32_t celsius_x;
    };
    // At resolution 0 digits take 16 pixels and the minus 8, all ending at 1448: "100" starts at
    // 1448 - 48 = 1400, "7" at 1432, "-5" at 1448 - 24 = 1424; Celsius sits 80 further right.
    const Case cases[] = {
        {0, "100", 1400, 1480}, {0, "71", 1416, 1496}, {0, "7", 1432, 1512}, {0, "-5", 1424, 1504},
        {0, "-22", 1408, 1488}, {1, "-22", 926, 982},  {2, "21", 606, 652},  {3, "154", 1792, 1886},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        // The same string goes into both readings, so both positions come from one width.
        const StreamView view = view_of(default_stamp(), c.res_index, status_with_readings(c.reading, c.reading));
        EXPECT_EQ(view.texts[kTextFahrenheit].x, c.fahrenheit_x);
        EXPECT_EQ(view.texts[kTextCelsius].x, c.celsius_x);
        EXPECT_STREQ(view.texts[kTextFahrenheit].text, c.reading);
    }
}

TEST(FastOsdLayout, WritesBoxesPathsTextsAndShowFlags) {
    Stamp stamp = default_stamp();
    stamp.camera_id_on_osd = 0;
    const StreamView view = view_of(stamp, 2, status_with_readings("71", "21"));
    // Background boxes are drawn, not read from a file, so box 2 has an empty path; at resolution
    // 2 it is 360 x 24 at x 488.
    const PictureView& box = view.pictures[kBmpBox2];
    EXPECT_EQ(box.w, 360);
    EXPECT_EQ(box.h, 24);
    EXPECT_EQ(box.x, 488);
    EXPECT_STREQ(box.path, "");
    EXPECT_STREQ(view.pictures[kBmpLogo].path, "/r//osdlogo-8bit.bmp");
    EXPECT_STREQ(view.pictures[kBmpBattery].path, "/r//battery/ba03-8bit.bmp");
    EXPECT_STREQ(view.pictures[kBmpMoon].path, "/r//moon/moon05-8bit.bmp");
    EXPECT_STREQ(view.pictures[kBmpIcon01].path, "/r//temp_hum/01-8bit.bmp");
    // The Fahrenheit icon is marked as a silhouette kind rather than checked through a file path.
    EXPECT_EQ(view.pictures[kBmpIcon02].kind, kBmpSilhouetteFahrenheit);
    EXPECT_STREQ(view.texts[kTextCameraId].text, "CAM01");
    EXPECT_STREQ(view.texts[kTextDate].text, "03/08/2021");
    EXPECT_STREQ(view.texts[kTextTime].text, "20:01:52");
    // The boot loader hides the camera id's glyphs; the area stays.
    EXPECT_FALSE(view.texts[kTextCameraId].show);
    // show governs drawing the glyphs; shown keeps the item's area in the layout.
    EXPECT_TRUE(view.texts[kTextCameraId].shown);
    EXPECT_TRUE(view.texts[kTextTime].show);
    // A battery number without an icon names a missing file.
    ShownStatus no_battery = status_with_readings("71", "21");
    no_battery.sensors.battery_icon = -1;
    // A battery icon of -1 is formatted straight into the name, giving "ba-1" and a file that does
    // not exist.
    EXPECT_STREQ(view_of(stamp, 2, no_battery).pictures[kBmpBattery].path, "/r//battery/ba-1-8bit.bmp");
    EXPECT_EQ(resolution_index(848, 480), 2);
    // Index 2 is 848 x 480; 1920 x 1088 is not among the known resolutions.
    EXPECT_EQ(resolution_index(1920, 1088), -1);
}

TEST(FastOsdLayout, ItemsSwitchedOffAndTheUnitFollowTheConfiguration) {
    Stamp stamp = default_stamp();
    // With the moon off and Celsius chosen, the Fahrenheit text and its icon 02 are hidden, while
    // the Celsius text, icon 01 and box 1 stay.
    stamp.config.shown[kItemMoon] = false;
    stamp.config.units = TemperatureUnits::kCelsius;
    const StreamView view = view_of(stamp, 0, status_with_readings("71", "21"));
    EXPECT_FALSE(view.pictures[kBmpMoon].shown);
    EXPECT_FALSE(view.texts[kTextFahrenheit].shown);
    EXPECT_FALSE(view.pictures[kBmpIcon02].shown);
    EXPECT_TRUE(view.texts[kTextCelsius].shown);
    EXPECT_TRUE(view.pictures[kBmpIcon01].shown);
    EXPECT_TRUE(view.pictures[kBmpBox1].shown);
}

// The 12-hour time is three glyphs longer: everything right of the camera
// id moves left together, the battery staying inside the right background
// box, and the time then ends inside the frame with glyphs up to the
// resolution's cell width (16, 12, 8 and 16 pixels).
TEST(FastOsdLayout, TwelveHourTimeEndsInsideTheFrame) {
    // Widest glyph cell per resolution index, matching the 16, 12, 8 and 16 of the comment above.
    const int32_t cell[] = {16, 12, 8, 16};
    for (int res = 0; res < 4; res++) {
        SCOPED_TRACE(res);
        const ShownStatus status = status_with_readings("71", "21");
        Stamp stamp = default_stamp();
        const StreamView before = view_of(stamp, res, status);
        stamp.config.twelve_hour = true;
        const StreamView after = view_of(stamp, res, status);
        // How far the time moved left once twelve-hour mode is on; every item right of the camera
        // id must move by the same amount.
        const int32_t shift = before.texts[kTextTime].x - after.texts[kTextTime].x;
        EXPECT_GT(shift, 0);
        for (int slot : {kTextFahrenheit, kTextCelsius, kTextDate})
            EXPECT_EQ(before.texts[slot].x - after.texts[slot].x, shift) << slot;
        for (int slot : {kBmpBattery, kBmpMoon, kBmpIcon02, kBmpIcon01})
            EXPECT_EQ(before.pictures[slot].x - after.pictures[slot].x, shift) << slot;
        EXPECT_EQ(after.texts[kTextCameraId].x, before.texts[kTextCameraId].x);
        // The battery may move left only as far as the right background box's left edge.
        EXPECT_GE(after.pictures[kBmpBattery].x, after.pictures[kBmpBox2].x);
        FastOsdPlaces places;
        ASSERT_TRUE(fastosd_places(res, &places));
        // "20:01:52" is 8 glyphs and the twelve-hour form 3 more, so 11 cells from the time's x
        // must fit the frame width.
        EXPECT_LE(after.texts[kTextTime].x + 11 * cell[res], static_cast<int32_t>(places.width));
    }
}

}  // namespace
