// SPDX-License-Identifier: MIT

#include "core/stamp_config.h"

#include "core/settings.h"

// Dynamically initialised from the defaults; text_slot_shown and bmp_slot_shown read it on every
// call, so a configuration stored into it changes their answers at once.
StampConfig g_stamp_config = default_stamp_config();

StampConfig default_stamp_config() {
    // The fields not set here (log_level, which is kNormal at zero, zone, zoneinfo_dir,
    // values_folder, values_stale_after, line_text) are left zeroed.
    StampConfig c{};
    c.date_order = DateOrder::kMonthDayYear;
    c.twelve_hour = false;
    c.zone_set = false;
    c.units = TemperatureUnits::kBoth;
    for (bool& shown : c.shown) shown = true;
    c.name_set = false;
    c.text_color_set = false;
    c.text_color[0] = c.text_color[1] = c.text_color[2] = 255;
    c.outline_width = 0;
    c.outline_color[0] = c.outline_color[1] = c.outline_color[2] = 0;
    return c;
}

bool text_slot_shown(int slot) {
    const StampConfig& c = g_stamp_config;
    switch (slot) {
    case kTextCameraId: return c.shown[kItemCameraId];
    case kTextFahrenheit: return c.shown[kItemTemperature] && c.units != TemperatureUnits::kCelsius;
    case kTextCelsius: return c.shown[kItemTemperature] && c.units != TemperatureUnits::kFahrenheit;
    case kTextDate: return c.shown[kItemDate];
    case kTextTime: return c.shown[kItemTime];
    default: return true;
    }
}

bool bmp_slot_shown(int slot) {
    const StampConfig& c = g_stamp_config;
    switch (slot) {
    case kBmpLogo: return c.shown[kItemLogo];
    case kBmpBattery: return c.shown[kItemBattery];
    case kBmpMoon: return c.shown[kItemMoon];
    // The unit icons ask their text slots, so an icon is hidden whenever the reading it marks is
    // hidden.
    case kBmpIcon02: return text_slot_shown(kTextFahrenheit);
    case kBmpIcon01: return text_slot_shown(kTextCelsius);
    default: return true;
    }
}
