// SPDX-License-Identifier: MIT
//
// The FreeType mode's view: where the readings and their units go, the
// 12-hour clock's room and the configured sizes.
#include "overlay/freetype/freetype_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/resolutions.h"

namespace {

int32_t aligned_end(int32_t x, int32_t w) { return (x & ~3) + ((w + 31) & ~31); }

StreamView view_of(const Stamp& stamp, int res_index) {
    ShownStatus status{};
    snprintf(status.time.date, sizeof status.time.date, "%s", "03/08/2021");
    snprintf(status.time.time, sizeof status.time.time, "%s", "20:01:52");
    snprintf(status.sensors.fahrenheit, sizeof status.sensors.fahrenheit, "%s", "71");
    snprintf(status.sensors.celsius, sizeof status.sensors.celsius, "%s", "21");
    status.sensors.battery_icon = 3;
    status.camera_id = "CAM01";
    status.camera_named = stamp.config.name_set;
    StreamView view;
    freetype_view(stamp, res_index, "/r/", status, &view);
    return view;
}

// Each reading with its unit has a box of its own after the moon and clear
// of the date: no area of a stream overlaps another.
TEST(FreeTypeLayout, ReadingBoxesLieBetweenTheMoonAndTheDate) {
    for (int res = 0; res < kResolutionCount; res++) {
        SCOPED_TRACE(kResolutions[res].name);
        const FreeTypeLayout& layout = kResolutions[res].freetype;
        const StreamView view = view_of(default_stamp(), res);
        const TextView* t = view.texts;
        EXPECT_GT(t[kTextFahrenheit].x, layout.moon.x);
        EXPECT_LE(aligned_end(t[kTextFahrenheit].x, t[kTextFahrenheit].w), t[kTextCelsius].x & ~3);
        EXPECT_LE(aligned_end(t[kTextCelsius].x, t[kTextCelsius].w), t[kTextDate].x & ~3);
        // The smallest size has no room for the degree sign.
        EXPECT_STREQ(t[kTextFahrenheit].unit, layout.degree_sign ? "\u00B0F" : "F");
        EXPECT_STREQ(t[kTextCelsius].unit, layout.degree_sign ? "\u00B0C" : "C");
        EXPECT_STREQ(t[kTextFahrenheit].text, "71");
        EXPECT_EQ(t[kTextDate].unit, nullptr);
        EXPECT_STREQ(view.pictures[kBmpMoon].path, "/r//moon/moon00-8bit.bmp");
    }
    EXPECT_FALSE(kResolutions[resolution_index(848, 480)].freetype.degree_sign);
    EXPECT_EQ(resolution_index(1080, 1920), -1);
}

// The 12-hour time is wider: it stays inside the frame and everything left
// of it moves over, in order and without overlapping, also with the wider
// box of a configured camera name.
TEST(FreeTypeLayout, TwelveHourTimeAndCameraNameFitInsideTheFrame) {
    for (int res = 0; res < kResolutionCount; res++) {
        SCOPED_TRACE(kResolutions[res].name);
        Stamp stamp = default_stamp();
        stamp.config.twelve_hour = true;
        stamp.config.name_set = true;  // the widest camera id box
        const StreamView view = view_of(stamp, res);
        const TextView* t = view.texts;
        const PictureView* b = view.pictures;
        // "08:30:00 PM" is about 6.3 font sizes wide.
        EXPECT_GE(t[kTextTime].w, t[kTextTime].font_size * 63 / 10);
        EXPECT_LE(aligned_end(t[kTextTime].x, t[kTextTime].w), static_cast<int32_t>(kResolutions[res].width));
        EXPECT_LE(aligned_end(t[kTextDate].x, t[kTextDate].w), t[kTextTime].x & ~3);
        EXPECT_LE(aligned_end(t[kTextCelsius].x, t[kTextCelsius].w), t[kTextDate].x & ~3);
        EXPECT_LE(aligned_end(t[kTextFahrenheit].x, t[kTextFahrenheit].w), t[kTextCelsius].x & ~3);
        EXPECT_LT(b[kBmpMoon].x, t[kTextFahrenheit].x);
        EXPECT_LT(b[kBmpBattery].x, b[kBmpMoon].x);
        EXPECT_LE(aligned_end(t[kTextCameraId].x, t[kTextCameraId].w), b[kBmpBattery].x & ~3);
    }
}

TEST(FreeTypeLayout, SingleReadingTakesTheFirstBoxAndConfiguredSizesApply) {
    Stamp stamp = default_stamp();
    stamp.config.units = TemperatureUnits::kCelsius;
    stamp.config.pixel_size[resolution_index(1920, 1080)] = 40;
    const FreeTypeLayout& layout = kResolutions[resolution_index(1920, 1080)].freetype;
    const StreamView view = view_of(stamp, resolution_index(1920, 1080));
    EXPECT_EQ(view.texts[kTextCelsius].x, layout.unit_readings[0].x);
    EXPECT_EQ(view.texts[kTextCelsius].w, layout.unit_readings[0].w);
    EXPECT_FALSE(view.texts[kTextFahrenheit].shown);
    for (const TextView& text : view.texts) EXPECT_EQ(text.font_size, 40);
    // Other resolutions keep their own size.
    EXPECT_EQ(view_of(stamp, resolution_index(1280, 720)).texts[0].font_size, 20);
}

}  // namespace
