// SPDX-License-Identifier: MIT
//
// The FreeType mode's per-resolution layout: where the readings and their
// units go.
#include "overlay/freetype/freetype_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/settings.h"
#include "core/stamp_config.h"

namespace {

int32_t aligned_end(int32_t x, int32_t w) { return (x & ~3) + ((w + 31) & ~31); }

// Each reading with its unit has a box of its own after the moon and clear
// of the date: no area of a stream overlaps another.
TEST(FreeTypeLayout, ReadingBoxesLieBetweenTheMoonAndTheDate) {
    const uint32_t sizes[][2] = {{2496, 1872}, {1920, 1080}, {1280, 720}, {848, 480}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]));
        settings_initialise();
        g_stamp_config = default_stamp_config();
        const ResolutionLayout* layout = freetype_layout_for(size[0], size[1]);
        ASSERT_NE(layout, nullptr);
        apply_freetype_text_sizes(*layout);
        apply_freetype_positions(*layout);
        const TextItem* t = g_settings.text_items;
        EXPECT_GT(t[kTextFahrenheit].x, layout->moon.x);
        EXPECT_LE(aligned_end(t[kTextFahrenheit].x, t[kTextFahrenheit].w), t[kTextCelsius].x & ~3);
        EXPECT_LE(aligned_end(t[kTextCelsius].x, t[kTextCelsius].w), t[kTextDate].x & ~3);
        // The smallest size has no room for the degree sign.
        EXPECT_EQ(std::wstring(freetype_reading_unit(&t[kTextFahrenheit])), layout->degree_sign ? L"\u00B0F" : L"F");
        EXPECT_EQ(std::wstring(freetype_reading_unit(&t[kTextCelsius])), layout->degree_sign ? L"\u00B0C" : L"C");
        EXPECT_EQ(freetype_reading_unit(&t[kTextDate]), nullptr);
    }
    EXPECT_FALSE(freetype_layout_for(848, 480)->degree_sign);
    EXPECT_EQ(freetype_layout_for(1080, 1920), nullptr);
}

// The 12-hour time is wider: it stays inside the frame and everything left
// of it moves over, in order and without overlapping, also with the wider
// box of a configured camera name.
TEST(FreeTypeLayout, TwelveHourTimeAndCameraNameFitInsideTheFrame) {
    const uint32_t sizes[][2] = {{2496, 1872}, {1920, 1080}, {1280, 720}, {848, 480}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]));
        settings_initialise();
        g_stamp_config = default_stamp_config();
        g_stamp_config.twelve_hour = true;
        g_stamp_config.name_set = true;  // the widest camera id box
        const ResolutionLayout* layout = freetype_layout_for(size[0], size[1]);
        apply_freetype_text_sizes(*layout);
        apply_freetype_positions(*layout);
        const TextItem* t = g_settings.text_items;
        const BmpItem* b = g_settings.bmp_items;
        // "08:30:00 PM" is about 6.3 font sizes wide.
        EXPECT_GE(t[kTextTime].w, t[kTextTime].font_size * 63 / 10);
        EXPECT_LE(aligned_end(t[kTextTime].x, t[kTextTime].w), static_cast<int32_t>(size[0]));
        EXPECT_LE(aligned_end(t[kTextDate].x, t[kTextDate].w), t[kTextTime].x & ~3);
        EXPECT_LE(aligned_end(t[kTextCelsius].x, t[kTextCelsius].w), t[kTextDate].x & ~3);
        EXPECT_LE(aligned_end(t[kTextFahrenheit].x, t[kTextFahrenheit].w), t[kTextCelsius].x & ~3);
        EXPECT_LT(b[kBmpMoon].x, t[kTextFahrenheit].x);
        EXPECT_LT(b[kBmpBattery].x, b[kBmpMoon].x);
        EXPECT_LE(aligned_end(t[kTextCameraId].x, t[kTextCameraId].w), b[kBmpBattery].x & ~3);
    }
    g_stamp_config = default_stamp_config();
}

TEST(FreeTypeLayout, SingleReadingTakesTheFirstBoxAndConfiguredSizesApply) {
    settings_initialise();
    g_stamp_config = default_stamp_config();
    g_stamp_config.units = TemperatureUnits::kCelsius;
    g_stamp_config.pixel_size[1] = 40;  // 1920x1080
    const ResolutionLayout* layout = freetype_layout_for(1920, 1080);
    apply_freetype_text_sizes(*layout);
    apply_freetype_positions(*layout);
    EXPECT_EQ(g_settings.text_items[kTextCelsius].x, layout->unit_readings[0].x);
    EXPECT_EQ(g_settings.text_items[kTextCelsius].w, layout->unit_readings[0].w);
    for (const TextItem& item : g_settings.text_items) EXPECT_EQ(item.font_size, 40);
    // Other resolutions keep their own size.
    apply_freetype_text_sizes(*freetype_layout_for(1280, 720));
    EXPECT_EQ(g_settings.text_items[0].font_size, 20);
    g_stamp_config = default_stamp_config();
}

}  // namespace
