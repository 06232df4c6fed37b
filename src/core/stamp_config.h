// SPDX-License-Identifier: MIT
//
// What the integrator's configuration file (stampel.conf) chose: how the
// date and time read, the time zone, which readings and items are shown,
// the camera name and the look of the FreeType-mode texts. Every field's
// default is the daemon's behaviour without the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/posix_tz.h"
#include "core/resolutions.h"

enum class DateOrder : uint8_t { kMonthDayYear, kDayMonthYear, kYearMonthDay, kDayMonthYearDots };

enum class TemperatureUnits : uint8_t { kBoth, kFahrenheit, kCelsius };

// How much the daemon says while it runs. kNormal says every line it always
// has; kQuiet leaves out the lines a pass says although nothing changed (the
// clock it read), so that a healthy camera's log stays still. A fault is
// said once either way.
enum class LogLevel : uint8_t { kNormal, kQuiet };

// Items that can be switched off, one flag each.
enum StampItem : uint8_t {
    kItemLogo, kItemBattery, kItemMoon, kItemTemperature, kItemCameraId, kItemDate, kItemTime, kStampItemCount
};

// Where the zone files are on a camera that has them.
constexpr char kDefaultZoneinfoDir[] = "/usr/share/zoneinfo";

// The integrator's own text lines: how many, and the bytes of each with its
// terminating zero.
constexpr int kTextLineCount = 4;
constexpr size_t kTextLineBytes = 255;

struct StampConfig {
    DateOrder date_order;
    bool twelve_hour;
    bool zone_set;            // without it the shown time is UTC
    PosixTimeZone zone;
    char zone_text[512];      // the zone as the file wrote it, to write it back
    bool zone_named;          // zone_text is a zone's name or "system", read at the start
    char zoneinfo_dir[256];   // where named zones' TZif files are
    TemperatureUnits units;
    bool shown[kStampItemCount];
    bool name_set;            // the camera name replaces the boot loader's id
    char camera_name[255];
    // FreeType mode.
    bool text_color_set;
    uint8_t text_color[3];    // red, green, blue
    uint8_t outline_width;    // pixels; 0: no outline
    uint8_t outline_color[3];
    uint8_t pixel_size[kResolutionCount];  // by resolution index; 0: the layout's own
    LogLevel log_level;
    // Values pushed by other programs.
    char values_folder[128];       // a camera path, watched for value files
    uint32_t values_stale_after;   // seconds after which a value shows as "--"; 0: never
    // Lines of the integrator's own text, drawn in the areas the FreeType
    // mode leaves free; an empty one is not drawn.
    char line_text[kTextLineCount][kTextLineBytes];
};

// Where other programs put the values they push, unless the file moves it.
constexpr char kDefaultValuesFolder[] = "/run/stampel/values/";

// The defaults: what the daemon shows without a configuration file.
StampConfig default_stamp_config();
