// SPDX-License-Identifier: MIT

#include "control/config_start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "control/command_line.h"
#include "core/config_file.h"
#include "core/resolutions.h"
#include "core/shown_bytes.h"
#include "core/utf8.h"
#include "overlay/fastosd/fastosd_layout.h"
#include "core/zone_file.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/fastosd/glyph_text_area.h"
#include "overlay/freetype/freetype_layout.h"
#include "overlay/freetype/string_area.h"
#include "platform/platform.h"
#include "status/camera_id.h"
#include "text2bitmap.h"
#include "status/datetime_moon.h"

namespace {

// The first byte of `needed` that the glyph set does not hold, or null.
// A character of several bytes is missing when its first byte is.
const char* first_missing(const FontResource& set, const char* needed) {
    for (const char* p = needed; *p != '\0'; ++p)
        if (set.lookup.first_entry[static_cast<unsigned char>(*p)] < 0) return p;
    return nullptr;
}

// The character that starts at `p`, as its UTF-8 bytes (the texts checked
// here are well-formed; a malformed byte is shown alone).
void character_at(const char* p, char (&out)[5]) {
    int length = utf8_length(p);
    if (length == 0) length = 1;
    int i = 0;
    for (; i < length && p[i] != '\0'; i++) out[i] = p[i];
    out[i] = '\0';
}

// Refuses a key whose characters a glyph set lacks: one line, and the key's
// default again. Returns true when refused.
bool refuse_missing(const FontResource& set, int res_index, const char* path, const char* key, const char* needed) {
    const char* missing = first_missing(set, needed);
    if (missing == nullptr) return false;
    // The character is one of a value the file's reader took: printable
    // UTF-8, shown as the letter it is.
    char character[5];
    character_at(missing, character);
    char shown_path[shown_bytes_size(256)];
    printf("%s: %s: the glyph set for %s has no character \"%s\"; the default is used\n",
           show_text(path, shown_path, sizeof shown_path), key, kResolutions[res_index].name, character);
    return true;
}

// The same-as-fast-OSD mode draws from the boot loader's glyph sets: every
// set that can be read now must hold what the chosen keys add to the texts.
// Returns the number of keys refused.
int check_glyph_sets(const char* path, const char* prefix, StampConfig* config) {
    StampConfig& c = *config;
    const DateOrder defaults_order = DateOrder::kMonthDayYear;
    if (c.date_order == defaults_order && !c.twelve_hour && !c.name_set) return 0;
    int refused = 0;
    for (int res = 0; res < kFontResourceCount; res++) {
        if (load_stream_font_resource_to_mem(prefix, res, true) != 0) continue;
        const FontResource* set = loaded_glyph_set(res);
        if (set == nullptr) continue;
        static const char* const kSeparators[] = {"/", "/", "-", "."};
        if (c.date_order != defaults_order &&
            refuse_missing(*set, res, path, "date_order", kSeparators[static_cast<int>(c.date_order)])) {
            c.date_order = defaults_order;
            refused++;
        }
        if (c.twelve_hour && refuse_missing(*set, res, path, "clock", " AMP")) {
            c.twelve_hour = false;
            refused++;
        }
        if (c.name_set && refuse_missing(*set, res, path, "camera_name", c.camera_name)) {
            c.name_set = false;
            refused++;
        }
    }
    return refused;
}

// Takes the rule of a zone named in the configuration from its TZif file:
// the zone folder's NAME, or for "system" the TZ variable or
// /etc/localtime. Without it one line says what is missing and what to
// write instead, and the time is shown in UTC.
void read_named_zone(StampConfig* config) {
    StampConfig& c = *config;
    if (!c.zone_named) return;
    char rule[sizeof c.zone_text];
    PosixTimeZone zone;
    if (strcmp(c.zone_text, "system") == 0) {
        const char* tz = getenv("TZ");
        if (tz != nullptr && parse_posix_tz(tz, &zone)) {
            c.zone = zone;
            c.zone_set = true;
            return;
        }
        if (read_zone_rule("/etc/localtime", rule, sizeof rule) == 0 && parse_posix_tz(rule, &zone)) {
            c.zone = zone;
            c.zone_set = true;
            return;
        }
        printf("time_zone = system: neither the TZ variable nor /etc/localtime gives a POSIX TZ string; the "
               "time is shown in UTC\n");
        return;
    }
    char path[sizeof c.zoneinfo_dir + sizeof c.zone_text + 1];
    snprintf(path, sizeof path, "%s/%s", c.zoneinfo_dir, c.zone_text);
    const int read = read_zone_rule(path, rule, sizeof rule);
    if (read == 0 && parse_posix_tz(rule, &zone)) {
        c.zone = zone;
        c.zone_set = true;
        return;
    }
    if (read >= 0) {
        printf("time_zone = %s: %s holds no POSIX TZ string; write the zone's string instead (stampel-tz %s "
               "prints it on a PC with zone files); the time is shown in UTC\n",
               c.zone_text, path, c.zone_text);
    } else {
        printf("time_zone = %s: cannot read %s (%s); write the zone's POSIX TZ string instead (stampel-tz %s "
               "prints it on a PC with zone files); the time is shown in UTC\n",
               c.zone_text, path, strerror(errno), c.zone_text);
    }
}

// Reads the configuration file of `stamp` (as load_stamp_configuration says
// which) into `config`, which starts from the defaults, with its lines.
// `shown_path` is set to the path as the daemon knows it (empty when there
// is no file). Returns the number of problems, or -1 when the file could
// not be read.
int read_configuration(const Stamp& stamp, StampConfig* config, const char** shown_path) {
    *config = default_stamp_config();
    const char* named = stamp.config_path[0] != '\0' ? stamp.config_path : nullptr;
    char host_path[512];
    const char* path = named;
    const char* opened = named;
    *shown_path = "";
    if (named == nullptr) {
        // Only a file that is there is read: without one the daemon runs on
        // its defaults and says nothing.
        struct stat st;
        if (platform_stat(kDefaultConfigPath, &st) < 0 && errno == ENOENT) return 0;
        if (platform_file_path(kDefaultConfigPath, host_path, sizeof host_path) < 0) return 0;
        path = kDefaultConfigPath;
        opened = host_path;
    }
    *shown_path = path;
    const int problems = read_stamp_config_file(opened, path, config);
    if (problems < 0) return problems;
    read_named_zone(config);
    if (stamp.mode != ComposeMode::kSameAsFastOsd) return problems;
    return problems + check_glyph_sets(path, stamp.prefix, config);
}

// What each text slot shows, for the lines about a text that does not fit.
const char* const kTextNames[kTextItemCount] = {"camera id", "Fahrenheit reading", "Celsius reading", "date",
                                                "time"};

// What a stream would show that is widest: the clock now, the widest
// readings (three characters, the most a reading of the sensor's table
// has) and the camera id.
ShownStatus widest_status(const Stamp& stamp) {
    ShownStatus status{};
    update_datetime_moonphase_info_at(stamp.config, 0, platform_time(), &status.time);
    snprintf(status.sensors.fahrenheit, sizeof status.sensors.fahrenheit, "%s", "-22");
    snprintf(status.sensors.celsius, sizeof status.sensors.celsius, "%s", "-30");
    status.sensors.battery_icon = 0;
    status.camera_id = stamp.config.name_set ? stamp.config.camera_name : read_camera_id();
    return status;
}

// Whether each text of a stream of resolution `res_index` fits the stream
// as the composer lays it out from `set`: the texts of the clock now, the
// widest readings and the camera id the stream would show. Says each one that
// does not and returns their number.
int check_texts_fit(const Stamp& stamp, const char* path, int res_index, const FontResource& set) {
    const ShownStatus status = widest_status(stamp);
    StreamView view{};
    fastosd_view(stamp, res_index, "", status, &view);
    const Resolution& r = kResolutions[res_index];
    char shown_path[shown_bytes_size(256)];
    show_text(path, shown_path, sizeof shown_path);
    int problems = 0;
    for (int slot = 0; slot < kTextItemCount; slot++) {
        const TextView& text = view.texts[slot];
        if (!text.shown || !text.show) continue;
        char shown_text[shown_bytes_size(sizeof text.text)];
        show_text(text.text, shown_text, sizeof shown_text);
        GlyphTextExtent extent{};
        const int missing = glyph_text_extent(text, set, res_index, &extent);
        if (missing >= 0) {
            char character[5];
            character_at(text.text + missing, character);
            char shown_character[shown_bytes_size(sizeof character)];
            printf("%s: the glyph set for %s has no character \"%s\" of the %s \"%s\": the text is left out\n",
                   shown_path, r.name, show_text(character, shown_character, sizeof shown_character),
                   kTextNames[slot], shown_text);
            problems++;
        } else if (!extent.fits_record) {
            printf("%s: the %s \"%s\" takes %u rows of %llu bytes, more than an overlay area holds: the passes of a "
                   "%s stream fail\n",
                   shown_path, kTextNames[slot], shown_text, static_cast<unsigned>(extent.rows),
                   static_cast<unsigned long long>(extent.row_length), r.name);
            problems++;
        } else if (passes_right_edge(text.x, extent.width, r.width)) {
            printf("%s: the %s \"%s\" is %llu pixels wide at x %d: it passes the right edge of a %s stream and is "
                   "moved left onto it\n",
                   shown_path, kTextNames[slot], shown_text, static_cast<unsigned long long>(extent.width),
                   static_cast<int>(text.x), r.name);
            problems++;
        }
    }
    return problems;
}

// The FreeType mode's texts of a stream of resolution `res_index` in the
// stamp's font, each against its box. Says each one wider than its box, or
// the font once when it cannot be had, and returns their number.
int check_freetype_texts_fit(const Stamp& stamp, const char* path, int res_index, bool* font_said) {
    const ShownStatus status = widest_status(stamp);
    StreamView view{};
    freetype_view(stamp, res_index, "", status, &view);
    const FreeTypeFont font{stamp.font_path, stamp.config.outline_width};
    char shown_path[shown_bytes_size(256)];
    show_text(path, shown_path, sizeof shown_path);
    int problems = 0;
    for (int slot = 0; slot < kTextItemCount; slot++) {
        const TextView& text = view.texts[slot];
        if (!text.shown) continue;
        char shown_text[shown_bytes_size(sizeof text.text)];
        show_text(text.text, shown_text, sizeof shown_text);
        int32_t width = 0;
        int32_t box_width = 0;
        const int measured = freetype_text_extent(text, font, &width, &box_width);
        if (measured < 0) {
            if (*font_said) continue;
            *font_said = true;
            char shown_font[shown_bytes_size(sizeof stamp.font_path)];
            printf("%s: the font %s cannot render the texts: none is drawn\n", shown_path,
                   show_text(stamp.font_path, shown_font, sizeof shown_font));
            problems++;
            continue;
        }
        if (width <= box_width) continue;
        printf("%s: the %s \"%s\" is %d pixels wide at %d pixels a character's height, more than its %d-pixel box "
               "at %s: it is cut or goes on below\n",
               shown_path, kTextNames[slot], shown_text, static_cast<int>(width), static_cast<int>(text.font_size),
               static_cast<int>(box_width), kResolutions[res_index].name);
        problems++;
    }
    return problems;
}

// What the daemon would find under the file root at start: each glyph set
// read, the keys it refuses, and each text laid out. Returns the problems.
int check_resources(const Stamp& stamp, const char* path, StampConfig* config) {
    char shown_path[shown_bytes_size(256)];
    show_text(path, shown_path, sizeof shown_path);
    int problems = 0;
    for (int res = 0; res < kFontResourceCount; res++) {
        if (load_stream_font_resource_to_mem(stamp.prefix, res) == 0 && loaded_glyph_set(res) != nullptr) continue;
        printf("%s: the glyph set for %s cannot be read: a stream of that size is hidden\n", shown_path,
               kResolutions[res].name);
        problems++;
    }
    problems += check_glyph_sets(path, stamp.prefix, config);
    Stamp checked = stamp;
    checked.config = *config;
    // The clock read for the texts is no pass: nothing to say about it.
    checked.config.log_level = LogLevel::kQuiet;
    for (int res = 0; res < kFontResourceCount; res++) {
        const FontResource* set = loaded_glyph_set(res);
        if (set != nullptr) problems += check_texts_fit(checked, path, res, *set);
    }
    return problems;
}

// Standard output carries the configuration alone: every line said while it
// is worked out (the options, the file's problems) goes to standard error.
class OutputToStandardError {
public:
    OutputToStandardError() {
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        if (saved_ >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~OutputToStandardError() {
        fflush(stdout);
        if (saved_ < 0) return;
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    OutputToStandardError(const OutputToStandardError&) = delete;
    OutputToStandardError& operator=(const OutputToStandardError&) = delete;

private:
    int saved_;
};

}  // namespace

void load_stamp_configuration(Stamp* stamp) {
    const char* shown_path = nullptr;
    read_configuration(*stamp, &stamp->config, &shown_path);
    if (stamp->quiet) stamp->config.log_level = LogLevel::kQuiet;
}

bool reload_stamp_configuration(Stamp* stamp) {
    StampConfig config;
    const char* shown_path = nullptr;
    const int problems = read_configuration(*stamp, &config, &shown_path);
    char shown[shown_bytes_size(256)];
    show_text(shown_path, shown, sizeof shown);
    if (problems != 0) {
        printf("Reload: %s has problems; the running configuration is kept\n", shown);
        return false;
    }
    // -q holds whatever the file says, as at start.
    if (stamp->quiet) config.log_level = LogLevel::kQuiet;
    stamp->config = config;
    if (shown_path[0] == '\0') {
        printf("Reload: no %s; the defaults are in force\n", kDefaultConfigPath);
    } else {
        printf("Reload: the configuration of %s is in force\n", shown);
    }
    return true;
}

int check_stamp_configuration(const Stamp& stamp, const char* path, bool with_resources) {
    StampConfig config = default_stamp_config();
    const int read = read_stamp_config_file(path, path, &config);
    int problems = read < 0 ? 1 : read;
    // The glyph sets are the same-as-fast-OSD mode's; the FreeType mode draws
    // from its font.
    if (read >= 0 && with_resources && stamp.mode == ComposeMode::kSameAsFastOsd)
        problems += check_resources(stamp, path, &config);
    if (read >= 0 && with_resources && stamp.mode == ComposeMode::kFreeType) {
        Stamp checked = stamp;
        checked.config = config;
        checked.config.log_level = LogLevel::kQuiet;
        // The library as the daemon starts it before its first pass.
        text2bitmap_lib_init(&kTextPixels);
        bool font_said = false;
        for (int res = 0; res < kResolutionCount; res++)
            problems += check_freetype_texts_fit(checked, path, res, &font_said);
    }
    char shown_path[shown_bytes_size(256)];
    if (problems == 0) printf("%s: no problems found\n", show_text(path, shown_path, sizeof shown_path));
    return problems == 0 ? 0 : 1;
}

int check_configuration_command(int argc, char** argv, const char* path) {
    Stamp stamp = default_stamp();
    {
        OutputToStandardError aside;
        if (parse_command_line(argc, argv, &stamp) < 0) return kExitUsageError;
    }
    return check_stamp_configuration(stamp, path, platform_file_root() != nullptr);
}

int print_stamp_configuration(int argc, char** argv, const char* path) {
    Stamp stamp = default_stamp();
    {
        OutputToStandardError aside;
        if (parse_command_line(argc, argv, &stamp) < 0) return kExitUsageError;
        if (path != nullptr) snprintf(stamp.config_path, sizeof stamp.config_path, "%s", path);
        load_stamp_configuration(&stamp);
    }
    write_stamp_config(stamp.config, stdout);
    fflush(stdout);
    return 0;
}
