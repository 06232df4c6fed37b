// SPDX-License-Identifier: MIT

#include "control/config_start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/config_file.h"
#include "core/resolutions.h"
#include "core/shown_bytes.h"
#include "core/utf8.h"
#include "core/zone_file.h"
#include "overlay/fastosd/glyph_sets.h"
#include "platform/platform.h"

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
void check_glyph_sets(const char* path, const char* prefix, StampConfig* config) {
    StampConfig& c = *config;
    const DateOrder defaults_order = DateOrder::kMonthDayYear;
    if (c.date_order == defaults_order && !c.twelve_hour && !c.name_set) return;
    for (int res = 0; res < kFontResourceCount; res++) {
        if (load_stream_font_resource_to_mem(prefix, res, true) != 0) continue;
        const FontResource* set = loaded_glyph_set(res);
        if (set == nullptr) continue;
        static const char* const kSeparators[] = {"/", "/", "-", "."};
        if (c.date_order != defaults_order &&
            refuse_missing(*set, res, path, "date_order", kSeparators[static_cast<int>(c.date_order)]))
            c.date_order = defaults_order;
        if (c.twelve_hour && refuse_missing(*set, res, path, "clock", " AMP")) c.twelve_hour = false;
        if (c.name_set && refuse_missing(*set, res, path, "camera_name", c.camera_name)) c.name_set = false;
    }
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

}  // namespace

void load_stamp_configuration(Stamp* stamp) {
    stamp->config = default_stamp_config();
    const char* named = stamp->config_path[0] != '\0' ? stamp->config_path : nullptr;
    char host_path[512];
    const char* path = named;
    const char* opened = named;
    if (named == nullptr) {
        // Only a file that is there is read: without one the daemon runs on
        // its defaults and says nothing.
        struct stat st;
        if (platform_stat(kDefaultConfigPath, &st) < 0 && errno == ENOENT) return;
        if (platform_file_path(kDefaultConfigPath, host_path, sizeof host_path) < 0) return;
        path = kDefaultConfigPath;
        opened = host_path;
    }
    read_stamp_config_file(opened, path, &stamp->config);
    read_named_zone(&stamp->config);
    if (stamp->mode == ComposeMode::kSameAsFastOsd) check_glyph_sets(path, stamp->prefix, &stamp->config);
}

int check_stamp_configuration(const char* path) {
    StampConfig config = default_stamp_config();
    const int problems = read_stamp_config_file(path, path, &config);
    char shown_path[shown_bytes_size(256)];
    if (problems == 0) printf("%s: no problems found\n", show_text(path, shown_path, sizeof shown_path));
    return problems == 0 ? 0 : 1;
}
