// SPDX-License-Identifier: MIT

#include "core/stamp.h"

#include <cstdio>
#include <cstring>

StampConfig default_stamp_config() {
    // Zero-initialised first, so the fields not set here (zone, camera_name, pixel_size,
    // line_text) start as zeros: each resolution uses the layout's own pixel size.
    StampConfig c{};
    c.date_order = DateOrder::kMonthDayYear;
    c.twelve_hour = false;
    c.zone_set = false;
    c.zone_named = false;
    snprintf(c.zoneinfo_dir, sizeof c.zoneinfo_dir, "%s", kDefaultZoneinfoDir);
    c.units = TemperatureUnits::kBoth;
    for (bool& shown : c.shown) shown = true;
    c.name_set = false;
    c.log_level = LogLevel::kNormal;
    c.text_color_set = false;
    c.text_color[0] = c.text_color[1] = c.text_color[2] = 255;
    c.outline_width = 0;
    c.outline_color[0] = c.outline_color[1] = c.outline_color[2] = 0;
    snprintf(c.values_folder, sizeof c.values_folder, "%s", kDefaultValuesFolder);
    c.values_stale_after = 0;
    return c;
}

Stamp default_stamp() {
    // The streams flags stay all false, and config_path and quiet stay zeroed.
    Stamp s{};
    s.mode = ComposeMode::kSameAsFastOsd;
    s.adc_channel = 2;
    snprintf(s.prefix, sizeof s.prefix, "%s", "/etc/init.d/");
    snprintf(s.font_path, sizeof s.font_path, "%s", "/etc/init.d/Qirel_Res/ttf/vector.ttf");
    s.autorun = false;
    s.first_stream = 1;
    s.config = default_stamp_config();
    s.camera_id_on_osd = 1;
    return s;
}

bool text_shown(const StampConfig& c, int slot) {
    switch (slot) {
    case kTextCameraId: return c.shown[kItemCameraId];
    // A reading shows when the temperature item is on and the chosen units do not leave it out:
    // kBoth shows both slots, and kFahrenheit hides only the Celsius one.
    case kTextFahrenheit: return c.shown[kItemTemperature] && c.units != TemperatureUnits::kCelsius;
    case kTextCelsius: return c.shown[kItemTemperature] && c.units != TemperatureUnits::kFahrenheit;
    case kTextDate: return c.shown[kItemDate];
    case kTextTime: return c.shown[kItemTime];
    default: return true;
    }
}

bool picture_shown(const StampConfig& c, int slot) {
    switch (slot) {
    case kBmpLogo: return c.shown[kItemLogo];
    case kBmpBattery: return c.shown[kItemBattery];
    case kBmpMoon: return c.shown[kItemMoon];
    // Each unit icon follows its text slot, so with kCelsius the Fahrenheit icon is hidden
    // together with its number.
    case kBmpIcon02: return text_shown(c, kTextFahrenheit);
    case kBmpIcon01: return text_shown(c, kTextCelsius);
    default: return true;
    }
}

TextLook text_look(const Stamp& stamp) {
    TextLook look{};
    const bool freetype = stamp.mode == ComposeMode::kFreeType;
    const uint8_t white[3] = {255, 255, 255};
    // Only the FreeType mode takes the configured colour; the glyph-set mode stays white even when
    // the file set one.
    memcpy(look.color, freetype && stamp.config.text_color_set ? stamp.config.text_color : white, 3);
    look.outlined = freetype && stamp.config.outline_width > 0;
    // The outline colour is copied in both modes, but it counts only where outlined is true.
    memcpy(look.outline_color, stamp.config.outline_color, 3);
    return look;
}
