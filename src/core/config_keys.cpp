// SPDX-License-Identifier: MIT

#include "core/config_keys.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/resolutions.h"
#include "core/utf8.h"

namespace {

// The smallest pixel size any pixel-size key takes; the largest depends on the resolution.
constexpr int kSmallestPixelSize = 8;
constexpr int kLargestOutline = 4;

// The position of each text is its DateOrder value: read_date_order casts the index and
// write_date_order indexes back, so the order must follow the enum's.
const char* const kDateOrders[] = {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD", "DD.MM.YYYY"};
// Indexed by TemperatureUnits in the same way as kDateOrders.
const char* const kUnits[] = {"both", "F", "C"};
// Entry i names the key whose row has index i, the slot of StampConfig::shown it sets.
const char* const kItemKeys[kStampItemCount] = {"show_logo", "show_battery", "show_moon", "show_temperature",
                                                "show_camera_id", "show_date", "show_time"};

// Always true: a writer that returns true says the key holds a value. The text is cut to `size`.
bool write_text(const char* text, char* out, size_t size) {
    snprintf(out, size, "%s", text);
    return true;
}

bool parse_int(const char* value, int low, int high, int* out) {
    // strtol would read "" as 0 with `end` at the terminator, so an empty value is refused first.
    if (*value == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long n = strtol(value, &end, 10);
    // errno catches a value beyond long. Anything after the digits is refused, and the range is
    // inclusive at both ends.
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *out = static_cast<int>(n);
    return true;
}

bool parse_color(const char* value, uint8_t out[3]) {
    // Exactly "#" and six hex digits, so strtoul cannot fail below. "#FF8000" gives 0xFF8000, read
    // as 255, 128, 0.
    if (value[0] != '#' || strlen(value) != 7) return false;
    for (int i = 1; i < 7; i++)
        if (!isxdigit(static_cast<unsigned char>(value[i]))) return false;
    const unsigned long rgb = strtoul(value + 1, nullptr, 16);
    out[0] = static_cast<uint8_t>(rgb >> 16);
    out[1] = static_cast<uint8_t>(rgb >> 8);
    out[2] = static_cast<uint8_t>(rgb);
    return true;
}

bool write_color(const uint8_t rgb[3], char* out, size_t size) {
    // Upper-case digits, which parse_color reads back to the same bytes.
    snprintf(out, size, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return true;
}

bool read_date_order(const ConfigKey&, const char* value, StampConfig* c) {
    for (int i = 0; i < 4; i++) {
        if (strcmp(value, kDateOrders[i]) == 0) {
            c->date_order = static_cast<DateOrder>(i);
            return true;
        }
    }
    return false;
}
bool write_date_order(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_text(kDateOrders[static_cast<int>(c.date_order)], out, size);
}

bool read_clock(const ConfigKey&, const char* value, StampConfig* c) {
    if (strcmp(value, "24h") != 0 && strcmp(value, "12h") != 0) return false;
    // Only "24h" and "12h" pass the check above, so the first character tells them apart.
    c->twelve_hour = value[0] == '1';
    return true;
}
bool write_clock(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_text(c.twelve_hour ? "12h" : "24h", out, size);
}

// A zone's name as the zone files have it (Europe/Berlin, America/Argentina/
// Salta, Etc/GMT+3): letters, digits and "_+-" in parts joined by "/", none
// of them "." or "..", so that the name can only name a file below the
// zone folder.
bool is_zone_name(const char* value) {
    if (*value == '\0' || strlen(value) >= 128) return false;
    const char* part = value;
    for (const char* p = value;; ++p) {
        if (*p == '/' || *p == '\0') {
            const size_t length = static_cast<size_t>(p - part);
            // An empty part (a leading, doubled or trailing "/") is refused, as is a part that is
            // just "." or ".."; dots inside a part, as in "a.b", are kept.
            if (length == 0 || (part[0] == '.' && (length == 1 || (length == 2 && part[1] == '.')))) return false;
            if (*p == '\0') return true;
            part = p + 1;
            continue;
        }
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '+' && *p != '-' && *p != '.') return false;
    }
}

bool read_time_zone(const ConfigKey&, const char* value, StampConfig* c) {
    // "UTC" clears both flags and leaves zone_text as it was; write_time_zone then writes "UTC"
    // without looking at zone_text.
    if (strcmp(value, "UTC") == 0) {
        c->zone_set = false;
        c->zone_named = false;
        return true;
    }
    PosixTimeZone zone;
    // The POSIX form is tried first, so a value that parses as a TZ string is taken as one even
    // when it would also pass as a zone name.
    if (parse_posix_tz(value, &zone)) {
        c->zone = zone;
        c->zone_set = true;
        c->zone_named = false;
    } else if (strcmp(value, "system") == 0 || is_zone_name(value)) {
        // Read at the start (control/config_start.h), once every key is
        // known: zoneinfo_dir may come later in the file.
        c->zone_set = false;
        c->zone_named = true;
    } else {
        return false;
    }
    // Written only for a TZ string, "system" or a zone name, and cut to the field.
    snprintf(c->zone_text, sizeof c->zone_text, "%s", value);
    return true;
}
bool write_time_zone(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_text(c.zone_set || c.zone_named ? c.zone_text : "UTC", out, size);
}

bool read_zoneinfo_dir(const ConfigKey&, const char* value, StampConfig* c) {
    const size_t length = strlen(value);
    // It must be absolute and fit with its terminator; its parts are not checked for "." or "..".
    if (value[0] != '/' || length >= sizeof c->zoneinfo_dir || !printable_utf8(value)) return false;
    memcpy(c->zoneinfo_dir, value, length + 1);
    return true;
}
bool write_zoneinfo_dir(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_text(c.zoneinfo_dir, out, size);
}

bool read_units(const ConfigKey&, const char* value, StampConfig* c) {
    for (int i = 0; i < 3; i++) {
        if (strcmp(value, kUnits[i]) == 0) {
            c->units = static_cast<TemperatureUnits>(i);
            return true;
        }
    }
    return false;
}
bool write_units(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_text(kUnits[static_cast<int>(c.units)], out, size);
}

bool read_shown(const ConfigKey& key, const char* value, StampConfig* c) {
    if (strcmp(value, "on") != 0 && strcmp(value, "off") != 0) return false;
    // Only "on" and "off" get here, and only "on" has 'n' second. key.index picks the item.
    c->shown[key.index] = value[1] == 'n';
    return true;
}
bool write_shown(const ConfigKey& key, const StampConfig& c, char* out, size_t size) {
    return write_text(c.shown[key.index] ? "on" : "off", out, size);
}

bool read_camera_name(const ConfigKey&, const char* value, StampConfig* c) {
    const size_t length = strlen(value);
    // At least one byte, and short enough to fit with the terminator.
    if (length == 0 || length >= sizeof c->camera_name || !printable_utf8(value)) return false;
    memcpy(c->camera_name, value, length + 1);
    c->name_set = true;
    return true;
}
bool write_camera_name(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    // False while no name is set, so write_stamp_config lists the key among those without a value,
    // with its `unset` text.
    return c.name_set && write_text(c.camera_name, out, size);
}

// A text line: printable UTF-8, as a camera name.
bool read_line_text(const ConfigKey& key, const char* value, StampConfig* c) {
    const size_t length = strlen(value);
    if (length == 0 || length >= sizeof c->line_text[key.index] || !printable_utf8(value)) return false;
    memcpy(c->line_text[key.index], value, length + 1);
    return true;
}
bool write_line_text(const ConfigKey& key, const StampConfig& c, char* out, size_t size) {
    // An empty field means no line of its own; read_line_text never stores one, so it can only
    // come from the defaults.
    return c.line_text[key.index][0] != '\0' && write_text(c.line_text[key.index], out, size);
}

bool read_text_color(const ConfigKey&, const char* value, StampConfig* c) {
    if (!parse_color(value, c->text_color)) return false;
    // The colour is stored even when the flag was already set; write_text_color writes the colour
    // whether or not the flag is set.
    c->text_color_set = true;
    return true;
}
bool write_text_color(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_color(c.text_color, out, size);
}

bool read_outline_color(const ConfigKey&, const char* value, StampConfig* c) {
    return parse_color(value, c->outline_color);
}
bool write_outline_color(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_color(c.outline_color, out, size);
}

bool read_outline_width(const ConfigKey&, const char* value, StampConfig* c) {
    int width = 0;
    if (!parse_int(value, 0, kLargestOutline, &width)) return false;
    c->outline_width = static_cast<uint8_t>(width);
    return true;
}
bool write_outline_width(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    snprintf(out, size, "%d", c.outline_width);
    return true;
}

// Up to the text box height: a larger font would be cut.
bool read_pixel_size(const ConfigKey& key, const char* value, StampConfig* c) {
    int pixels = 0;
    // The upper bound comes from the row's resolution, key.index; 0 is never stored here, since
    // the lowest value taken is kSmallestPixelSize.
    if (!parse_int(value, kSmallestPixelSize, kResolutions[key.index].largest_pixel_size, &pixels)) return false;
    c->pixel_size[key.index] = static_cast<uint8_t>(pixels);
    return true;
}
// Without a size of its own the layout's size is drawn, which the file can
// name as well.
bool write_pixel_size(const ConfigKey& key, const StampConfig& c, char* out, size_t size) {
    const uint8_t configured = c.pixel_size[key.index];
    // A stored 0 is written as the layout's size, so a configuration without a size of its own
    // writes the same text as one that names that size, and write_stamp_config counts both as the
    // default.
    snprintf(out, size, "%d", configured != 0 ? configured : kResolutions[key.index].freetype.font_size);
    return true;
}

bool read_log_level(const ConfigKey&, const char* value, StampConfig* c) {
    if (strcmp(value, "normal") != 0 && strcmp(value, "quiet") != 0) return false;
    c->log_level = value[0] == 'q' ? LogLevel::kQuiet : LogLevel::kNormal;
    return true;
}
bool write_log_level(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_text(c.log_level == LogLevel::kQuiet ? "quiet" : "normal", out, size);
}

// An absolute camera path without "." or ".." parts, of printable ASCII.
bool read_values_folder(const ConfigKey&, const char* value, StampConfig* c) {
    const size_t length = strlen(value);
    if (value[0] != '/' || length >= sizeof c->values_folder) return false;
    // Space, control bytes and every byte from 0x7f up are refused, whether char is signed or not.
    for (const char* p = value; *p != '\0'; ++p)
        if (*p < 0x21 || *p > 0x7e) return false;
    for (const char* part = value; *part != '\0';) {
        while (*part == '/') ++part;
        const size_t part_length = strcspn(part, "/");
        if ((part_length == 1 && part[0] == '.') || (part_length == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        part += part_length;
    }
    memcpy(c->values_folder, value, length + 1);
    return true;
}
bool write_values_folder(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    return write_text(c.values_folder, out, size);
}

// One day, in seconds.
constexpr int kLongestStaleAfter = 86400;

bool read_stale_after(const ConfigKey&, const char* value, StampConfig* c) {
    int seconds = 0;
    // For "off", `seconds` stays 0, which write_stale_after writes back as "off".
    if (strcmp(value, "off") != 0 && !parse_int(value, 1, kLongestStaleAfter, &seconds)) return false;
    c->values_stale_after = static_cast<uint32_t>(seconds);
    return true;
}
bool write_stale_after(const ConfigKey&, const StampConfig& c, char* out, size_t size) {
    if (c.values_stale_after == 0) return write_text("off", out, size);
    snprintf(out, size, "%u", c.values_stale_after);
    return true;
}

// The name and the expected text are copied into the row, cut to their fields, so the caller's
// buffers may be local; `unset` is kept as a pointer and must outlive the table.
ConfigKey row(const char* name, const char* expected, decltype(ConfigKey::read) read,
              decltype(ConfigKey::write) write, int index = 0, const char* unset = "") {
    ConfigKey key{};
    snprintf(key.name, sizeof key.name, "%s", name);
    snprintf(key.expected, sizeof key.expected, "%s", expected);
    key.index = index;
    key.read = read;
    key.write = write;
    key.unset = unset;
    return key;
}

// The order of the rows is the order in which write_stamp_config writes the keys in each round,
// and a row's position is the slot config_file.cpp keeps per key.
std::vector<ConfigKey> build_table() {
    std::vector<ConfigKey> t;
    t.push_back(row("date_order", "MM/DD/YYYY, DD/MM/YYYY, YYYY-MM-DD or DD.MM.YYYY", read_date_order,
                    write_date_order));
    t.push_back(row("clock", "24h or 12h", read_clock, write_clock));
    // A zone's name and "system" are taken too; the line that refuses a
    // value keeps the words it always had.
    t.push_back(row("time_zone", "UTC or a POSIX TZ string such as CET-1CEST,M3.5.0,M10.5.0/3", read_time_zone,
                    write_time_zone));
    t.push_back(row("zoneinfo_dir", "an absolute folder of zone files", read_zoneinfo_dir, write_zoneinfo_dir));
    t.push_back(row("temperature_unit", "both, F or C", read_units, write_units));
    for (int i = 0; i < kStampItemCount; i++) t.push_back(row(kItemKeys[i], "on or off", read_shown, write_shown, i));
    t.push_back(row("camera_name", "1 to 254 bytes of printable UTF-8", read_camera_name, write_camera_name, 0,
                    "the boot loader's camera id is shown"));
    t.push_back(row("text_color", "#RRGGBB", read_text_color, write_text_color));
    t.push_back(row("outline_color", "#RRGGBB", read_outline_color, write_outline_color));
    t.push_back(row("outline_width", "0 to 4", read_outline_width, write_outline_width));
    for (int i = 0; i < kResolutionCount; i++) {
        char expected[32];
        snprintf(expected, sizeof expected, "%d to %d", kSmallestPixelSize, kResolutions[i].largest_pixel_size);
        t.push_back(row(kResolutions[i].pixel_size_key, expected, read_pixel_size, write_pixel_size, i));
    }
    t.push_back(row("log_level", "normal or quiet", read_log_level, write_log_level));
    t.push_back(row("values_folder", "an absolute path of at most 127 printable ASCII characters, without . or ..",
                    read_values_folder, write_values_folder));
    t.push_back(row("values_stale_after", "off or 1 to 86400 (seconds)", read_stale_after, write_stale_after));
    for (int i = 0; i < kTextLineCount; i++) {
        char name[16];
        snprintf(name, sizeof name, "line%d_text", i + 1);
        t.push_back(row(name, "1 to 254 bytes of printable UTF-8", read_line_text, write_line_text, i,
                        "no line is drawn unless its value is pushed"));
    }
    return t;
}

}  // namespace

const ConfigKeyTable& config_keys() {
    // Built once, on the first call. The vector is never changed afterwards, so the pointer the
    // table keeps into it stays valid.
    static const std::vector<ConfigKey> rows = build_table();
    static const ConfigKeyTable table{rows.data(), static_cast<int>(rows.size())};
    return table;
}

const ConfigKey* find_config_key(const char* name) {
    const ConfigKeyTable& keys = config_keys();
    // A linear, case-sensitive match. The result points into the table's rows, so subtracting
    // `rows` from it gives the key's row index.
    for (int i = 0; i < keys.count; i++)
        if (strcmp(keys.rows[i].name, name) == 0) return &keys.rows[i];
    return nullptr;
}
