// SPDX-License-Identifier: MIT

#include "control/config_start.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "core/config_file.h"
#include "core/resolutions.h"
#include "core/shown_bytes.h"
#include "core/utf8.h"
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
// Returns the number of keys refused.
int check_glyph_sets(const char* path, const char* prefix, StampConfig* config) {
    StampConfig& c = *config;
    const DateOrder defaults_order = DateOrder::kMonthDayYear;
    int refused = 0;
    if (c.date_order == defaults_order && !c.twelve_hour && !c.name_set) return refused;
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
    if (stamp.mode != ComposeMode::kSameAsFastOsd) return problems;
    return problems + check_glyph_sets(path, stamp.prefix, config);
}

}  // namespace

void load_stamp_configuration(Stamp* stamp) {
    const char* shown_path = nullptr;
    read_configuration(*stamp, &stamp->config, &shown_path);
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
    stamp->config = config;
    if (shown_path[0] == '\0') {
        printf("Reload: no %s; the defaults are in force\n", kDefaultConfigPath);
    } else {
        printf("Reload: the configuration of %s is in force\n", shown);
    }
    return true;
}

int check_stamp_configuration(const char* path) {
    StampConfig config = default_stamp_config();
    const int problems = read_stamp_config_file(path, path, &config);
    char shown_path[shown_bytes_size(256)];
    if (problems == 0) printf("%s: no problems found\n", show_text(path, shown_path, sizeof shown_path));
    return problems == 0 ? 0 : 1;
}
