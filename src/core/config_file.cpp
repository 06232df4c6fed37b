// SPDX-License-Identifier: MIT

#include "core/config_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/resolutions.h"
#include "core/utf8.h"
#include "platform/regular_file.h"

namespace {

// Longest line taken, its newline not counted.
constexpr int kMaxLineLength = 511;

struct LineContext {
    const char* path;
    int line;
    const char* key;
};

void say_bad_value(const LineContext& at, const char* value, const char* expected) {
    printf("%s:%d: %s: bad value \"%s\", expected %s; the default is used\n", at.path, at.line, at.key, value,
           expected);
}

bool parse_on_off(const char* value, bool* out) {
    if (strcmp(value, "on") == 0) { *out = true; return true; }
    if (strcmp(value, "off") == 0) { *out = false; return true; }
    return false;
}

bool parse_color(const char* value, uint8_t out[3]) {
    if (value[0] != '#' || strlen(value) != 7) return false;
    for (int i = 1; i < 7; i++)
        if (!isxdigit(static_cast<unsigned char>(value[i]))) return false;
    const unsigned long rgb = strtoul(value + 1, nullptr, 16);
    out[0] = static_cast<uint8_t>(rgb >> 16);
    out[1] = static_cast<uint8_t>(rgb >> 8);
    out[2] = static_cast<uint8_t>(rgb);
    return true;
}

bool parse_int(const char* value, int low, int high, int* out) {
    if (*value == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long n = strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *out = static_cast<int>(n);
    return true;
}

const char* const kItemKeys[kStampItemCount] = {"show_logo", "show_battery", "show_moon", "show_temperature",
                                                "show_camera_id", "show_date", "show_time"};
constexpr int kSmallestPixelSize = 8;
constexpr int kLargestOutline = 4;

// Applies one key. Returns 0, or 1 after the line that says what was wrong.
int apply_key(const LineContext& at, const char* value, StampConfig* c) {
    const char* key = at.key;
    if (strcmp(key, "date_order") == 0) {
        static const char* const kOrders[] = {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD", "DD.MM.YYYY"};
        for (int i = 0; i < 4; i++) {
            if (strcmp(value, kOrders[i]) == 0) {
                c->date_order = static_cast<DateOrder>(i);
                return 0;
            }
        }
        say_bad_value(at, value, "MM/DD/YYYY, DD/MM/YYYY, YYYY-MM-DD or DD.MM.YYYY");
        return 1;
    }
    if (strcmp(key, "clock") == 0) {
        if (strcmp(value, "24h") == 0 || strcmp(value, "12h") == 0) {
            c->twelve_hour = value[0] == '1';
            return 0;
        }
        say_bad_value(at, value, "24h or 12h");
        return 1;
    }
    if (strcmp(key, "time_zone") == 0) {
        if (strcmp(value, "UTC") == 0) {
            c->zone_set = false;
            return 0;
        }
        PosixTimeZone zone;
        if (parse_posix_tz(value, &zone)) {
            c->zone = zone;
            c->zone_set = true;
            return 0;
        }
        say_bad_value(at, value, "UTC or a POSIX TZ string such as CET-1CEST,M3.5.0,M10.5.0/3");
        return 1;
    }
    if (strcmp(key, "temperature_unit") == 0) {
        if (strcmp(value, "both") == 0) c->units = TemperatureUnits::kBoth;
        else if (strcmp(value, "F") == 0) c->units = TemperatureUnits::kFahrenheit;
        else if (strcmp(value, "C") == 0) c->units = TemperatureUnits::kCelsius;
        else {
            say_bad_value(at, value, "both, F or C");
            return 1;
        }
        return 0;
    }
    for (int i = 0; i < kStampItemCount; i++) {
        if (strcmp(key, kItemKeys[i]) == 0) {
            if (parse_on_off(value, &c->shown[i])) return 0;
            say_bad_value(at, value, "on or off");
            return 1;
        }
    }
    if (strcmp(key, "camera_name") == 0) {
        const size_t length = strlen(value);
        if (length == 0 || length >= sizeof c->camera_name || !printable_utf8(value)) {
            say_bad_value(at, value, "1 to 254 bytes of printable UTF-8");
            return 1;
        }
        memcpy(c->camera_name, value, length + 1);
        c->name_set = true;
        return 0;
    }
    if (strcmp(key, "text_color") == 0 || strcmp(key, "outline_color") == 0) {
        const bool text = key[0] == 't';
        uint8_t rgb[3];
        if (!parse_color(value, rgb)) {
            say_bad_value(at, value, "#RRGGBB");
            return 1;
        }
        memcpy(text ? c->text_color : c->outline_color, rgb, 3);
        if (text) c->text_color_set = true;
        return 0;
    }
    if (strcmp(key, "outline_width") == 0) {
        int width = 0;
        if (!parse_int(value, 0, kLargestOutline, &width)) {
            say_bad_value(at, value, "0 to 4");
            return 1;
        }
        c->outline_width = static_cast<uint8_t>(width);
        return 0;
    }
    for (int i = 0; i < kResolutionCount; i++) {
        if (strcmp(key, kResolutions[i].pixel_size_key) == 0) {
            // Up to the text box height: a larger font would be cut.
            const int largest = kResolutions[i].largest_pixel_size;
            int size = 0;
            if (!parse_int(value, kSmallestPixelSize, largest, &size)) {
                char expected[32];
                snprintf(expected, sizeof expected, "%d to %d", kSmallestPixelSize, largest);
                say_bad_value(at, value, expected);
                return 1;
            }
            c->pixel_size[i] = static_cast<uint8_t>(size);
            return 0;
        }
    }
    printf("%s:%d: %s: unknown key; ignored\n", at.path, at.line, key);
    return 1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Cuts the blanks off both ends of [begin, end) in place; returns the start.
char* trim(char* begin, char* end) {
    while (begin < end && is_blank(*begin)) ++begin;
    while (end > begin && is_blank(end[-1])) --end;
    *end = '\0';
    return begin;
}

}  // namespace

int read_stamp_config(FILE* file, const char* shown_path, StampConfig* config) {
    int problems = 0;
    int line_number = 0;
    char line[kMaxLineLength + 2];
    while (fgets(line, sizeof line, file) != nullptr) {
        line_number++;
        size_t length = strlen(line);
        const bool complete = length > 0 && line[length - 1] == '\n';
        if (!complete && !feof(file)) {
            // The rest of an over-long line is skipped with it.
            int ch;
            while ((ch = fgetc(file)) != EOF && ch != '\n') {
            }
            printf("%s:%d: line longer than %d characters; ignored\n", shown_path, line_number, kMaxLineLength);
            problems++;
            continue;
        }
        if (complete) line[--length] = '\0';
        char* start = trim(line, line + length);
        if (*start == '\0' || *start == '#') continue;
        char* equals = strchr(start, '=');
        if (equals == nullptr) {
            printf("%s:%d: %s: no \"=\" in the line; ignored\n", shown_path, line_number, start);
            problems++;
            continue;
        }
        char* value = trim(equals + 1, start + strlen(start));
        const char* key = trim(start, equals);
        problems += apply_key(LineContext{shown_path, line_number, key}, value, config);
    }
    return problems;
}

int read_stamp_config_file(const char* host_path, const char* shown_path, StampConfig* config) {
    std::unique_ptr<FILE, decltype(&fclose)> file(open_regular_file(host_path, shown_path, "r"), &fclose);
    if (!file) {
        printf("Cannot read the configuration file %s: %s; the defaults are used\n", shown_path, strerror(errno));
        return -1;
    }
    return read_stamp_config(file.get(), shown_path, config);
}
