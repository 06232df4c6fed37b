// SPDX-License-Identifier: MIT
//
// The FreeType mode's per-resolution layout: where the readings go.
#include "overlay/freetype_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/settings.h"

namespace {

TEST(FreeTypeLayout, TemperatureReadingsAreRightAlignedOnTheirBase) {
    struct Case { uint32_t width, height; int slot; const char* text; int32_t x; };
    const Case cases[] = {
        {1920, 1080, kTextFahrenheit, "100", 1400}, {1920, 1080, kTextFahrenheit, "72", 1416},
        {1920, 1080, kTextFahrenheit, "5", 1432},   {1920, 1080, kTextFahrenheit, "-5", 1424},
        {1920, 1080, kTextCelsius, "-12", 1490},    {1280, 720, kTextFahrenheit, "-12", 938},
        {1280, 720, kTextCelsius, "1", 1004},       {848, 480, kTextFahrenheit, "5", 630},
        {2496, 1872, kTextCelsius, "-5", 1926},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        settings_initialise();
        snprintf(g_settings.text_items[c.slot].text, sizeof g_settings.text_items[c.slot].text, "%s", c.text);
        const ResolutionLayout* layout = freetype_layout_for(c.width, c.height);
        ASSERT_NE(layout, nullptr);
        apply_freetype_positions(*layout);
        EXPECT_EQ(g_settings.text_items[c.slot].x, c.x);
    }
    EXPECT_EQ(freetype_layout_for(1080, 1920), nullptr);
}

}  // namespace
