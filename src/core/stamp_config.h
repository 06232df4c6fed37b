// SPDX-License-Identifier: MIT
//
// What the integrator's configuration file (stampel.conf) chose: how the
// date and time read, the time zone, which readings and items are shown,
// the camera name and the look of the FreeType-mode texts. Every field's
// default is the daemon's behaviour without the file.
#pragma once

#include <cstdint>

#include "core/posix_tz.h"

enum class DateOrder : uint8_t { kMonthDayYear, kDayMonthYear, kYearMonthDay, kDayMonthYearDots };

enum class TemperatureUnits : uint8_t { kBoth, kFahrenheit, kCelsius };

// Items that can be switched off, one flag each.
enum StampItem : uint8_t {
    kItemLogo, kItemBattery, kItemMoon, kItemTemperature, kItemCameraId, kItemDate, kItemTime, kStampItemCount
};

// Supported stream sizes in the FreeType mode's order of pixel-size keys.
constexpr int kPixelSizeResolutions = 4;

struct StampConfig {
    DateOrder date_order;
    bool twelve_hour;
    bool zone_set;            // without it the shown time is UTC
    PosixTimeZone zone;
    TemperatureUnits units;
    bool shown[kStampItemCount];
    bool name_set;            // the camera name replaces the boot loader's id
    char camera_name[255];
    // FreeType mode.
    bool text_color_set;
    uint8_t text_color[3];    // red, green, blue
    uint8_t outline_width;    // pixels; 0: no outline
    uint8_t outline_color[3];
    uint8_t pixel_size[kPixelSizeResolutions];  // 0: the layout's own; 2496x1872, 1920x1080, 1280x720, 848x480
};

extern StampConfig g_stamp_config;

// The defaults: what the daemon shows without a configuration file.
StampConfig default_stamp_config();

// Whether item `item` is shown.
inline bool stamp_item_shown(StampItem item) { return g_stamp_config.shown[item]; }

// Whether text slot `slot` (core/settings.h) is shown: the readings also
// follow the chosen unit.
bool text_slot_shown(int slot);

// Whether bitmap slot `slot` is shown (the unit pictures follow the unit).
bool bmp_slot_shown(int slot);
