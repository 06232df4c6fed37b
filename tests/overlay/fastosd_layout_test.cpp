// SPDX-License-Identifier: MIT
//
// The same-as-fast-OSD mode's fixed per-resolution layout.
#include "overlay/fastosd/fastosd_layout.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/settings.h"
#include "core/stamp_config.h"

namespace {

TEST(FastOsdLayout, TemperatureReadingsAreRightAlignedOnTheirBase) {
    struct Case {
        int res_index;
        const char* reading;
        int32_t fahrenheit_x;
        int32_t celsius_x;
    };
    const Case cases[] = {
        {0, "100", 1400, 1480}, {0, "71", 1416, 1496}, {0, "7", 1432, 1512}, {0, "-5", 1424, 1504},
        {0, "-22", 1408, 1488}, {1, "-22", 926, 982},  {2, "21", 606, 652},  {3, "154", 1792, 1886},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        settings_initialise();
        snprintf(g_settings.text_items[kTextFahrenheit].text, 255, "%s", c.reading);
        snprintf(g_settings.text_items[kTextCelsius].text, 255, "%s", c.reading);
        apply_fastosd_layout(c.res_index);
        EXPECT_EQ(g_settings.text_items[kTextFahrenheit].x, c.fahrenheit_x);
        EXPECT_EQ(g_settings.text_items[kTextCelsius].x, c.celsius_x);
    }
}

TEST(FastOsdLayout, WritesBoxesPathsAndShowFlags) {
    settings_initialise();
    g_settings.camera_id_on_osd = 0;
    snprintf(g_settings.resource_dir, sizeof g_settings.resource_dir, "%s", "/r/");
    apply_fastosd_layout(2);
    const BmpItem& box = g_settings.bmp_items[kBmpBox2];
    EXPECT_EQ(box.header.bmp_width, 360);
    EXPECT_EQ(box.header.bmp_height, 24);
    EXPECT_EQ(box.x, 488);
    EXPECT_STREQ(g_settings.bmp_items[kBmpLogo].path, "/r//osdlogo-8bit.bmp");
    EXPECT_STREQ(g_settings.bmp_items[kBmpIcon01].path, "/r//temp_hum/01-8bit.bmp");
    EXPECT_EQ(g_settings.text_items[kTextCameraId].show, 0);
    EXPECT_EQ(g_settings.text_items[kTextTime].show, 1);
    EXPECT_EQ(resolution_index(848, 480), 2);
    EXPECT_EQ(resolution_index(1920, 1088), -1);
}

// The 12-hour time is three glyphs longer: everything right of the camera
// id moves left together, the battery staying inside the right background
// box, and the time then ends inside the frame with glyphs up to the
// resolution's cell width (16, 12, 8 and 16 pixels).
TEST(FastOsdLayout, TwelveHourTimeEndsInsideTheFrame) {
    const int32_t cell[] = {16, 12, 8, 16};
    for (int res = 0; res < 4; res++) {
        SCOPED_TRACE(res);
        settings_initialise();
        g_stamp_config = default_stamp_config();
        apply_fastosd_layout(res);
        const OverlaySettings before = g_settings;
        g_stamp_config.twelve_hour = true;
        apply_fastosd_layout(res);
        const int32_t shift = before.text_items[kTextTime].x - g_settings.text_items[kTextTime].x;
        EXPECT_GT(shift, 0);
        for (int slot : {kTextFahrenheit, kTextCelsius, kTextDate})
            EXPECT_EQ(before.text_items[slot].x - g_settings.text_items[slot].x, shift) << slot;
        for (int slot : {kBmpBattery, kBmpMoon, kBmpIcon02, kBmpIcon01})
            EXPECT_EQ(before.bmp_items[slot].x - g_settings.bmp_items[slot].x, shift) << slot;
        EXPECT_EQ(g_settings.text_items[kTextCameraId].x, before.text_items[kTextCameraId].x);
        EXPECT_GE(g_settings.bmp_items[kBmpBattery].x, g_settings.bmp_items[kBmpBox2].x);
        FastOsdPlaces places;
        ASSERT_TRUE(fastosd_places(res, &places));
        EXPECT_LE(g_settings.text_items[kTextTime].x + 11 * cell[res], static_cast<int32_t>(places.width));
    }
    g_stamp_config = default_stamp_config();
}

}  // namespace
