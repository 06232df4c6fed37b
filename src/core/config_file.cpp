// SPDX-License-Identifier: MIT

#include "core/config_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/config_keys.h"
#include "core/shown_bytes.h"
#include "platform/regular_file.h"

namespace {

// The problems of one file: the first kMaxProblemLines are said, the rest
// only counted, so that no file can flood the log.
struct Problems {
    char path[shown_bytes_size(256)];
    int count = 0;
};

void say_problem(Problems* p, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void say_problem(Problems* p, int line, const char* format, ...) {
    if (p->count++ >= kMaxProblemLines) return;
    char text[shown_bytes_size(kMaxConfigLineLength) + 256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    printf("%s:%d: %s\n", p->path, line, text);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Cuts the blanks off both ends of [begin, end) in place; returns the start.
char* trim(char* begin, char* end) {
    while (begin < end && is_blank(*begin)) ++begin;
    while (end > begin && is_blank(end[-1])) --end;
    *end = '\0';
    return begin;
}

// A line without "=" is not echoed (it may be anything); only a key it
// begins with is named, as the file has it.
void say_no_equals(Problems* p, int line_number, const char* start) {
    char word[sizeof ConfigKey::name];
    size_t length = 0;
    while (length + 1 < sizeof word && start[length] != '\0' && !is_blank(start[length])) {
        word[length] = start[length];
        ++length;
    }
    word[length] = '\0';
    if (find_config_key(word) != nullptr) {
        say_problem(p, line_number, "%s: no \"=\" in the line; ignored", word);
    } else {
        say_problem(p, line_number, "no \"=\" in the line; ignored");
    }
}

// One "key = value" line (NUL-free, at most kMaxConfigLineLength bytes).
// `set_at` holds, per key, the line whose value is in force (0: none).
void read_line(Problems* p, int line_number, char* line, size_t length, std::vector<int>* set_at,
               StampConfig* config) {
    char* start = trim(line, line + length);
    if (*start == '\0' || *start == '#') return;
    char* equals = strchr(start, '=');
    if (equals == nullptr) {
        say_no_equals(p, line_number, start);
        return;
    }
    char* value = trim(equals + 1, start + strlen(start));
    const char* name = trim(start, equals);
    char shown_name[shown_bytes_size(kMaxConfigLineLength)];
    show_text(name, shown_name, sizeof shown_name);
    const ConfigKey* key = find_config_key(name);
    if (key == nullptr) {
        say_problem(p, line_number, "%s: unknown key; ignored", shown_name);
        return;
    }
    int& in_force = (*set_at)[static_cast<size_t>(key - config_keys().rows)];
    if (!key->read(*key, value, config)) {
        char shown_value[shown_bytes_size(kMaxConfigLineLength)];
        show_text(value, shown_value, sizeof shown_value);
        char kept[48];
        if (in_force > 0) {
            snprintf(kept, sizeof kept, "line %d's value is kept", in_force);
        } else {
            snprintf(kept, sizeof kept, "the default is used");
        }
        say_problem(p, line_number, "%s: bad value \"%s\", expected %s; %s", shown_name, shown_value, key->expected,
                    kept);
        return;
    }
    if (in_force > 0) say_problem(p, line_number, "%s: overrides line %d", shown_name, in_force);
    in_force = line_number;
}

void say_cannot_read(const char* shown_path, const char* why) {
    char path[shown_bytes_size(256)];
    show_text(shown_path, path, sizeof path);
    printf("Cannot read the configuration file %s: %s; the defaults are used\n", path, why);
}

void say_too_large(const char* shown_path, long long size) {
    char why[96];
    if (size > static_cast<long long>(kMaxConfigBytes)) {
        snprintf(why, sizeof why, "%lld bytes, more than the %zu a configuration file may hold", size,
                 kMaxConfigBytes);
    } else {
        snprintf(why, sizeof why, "more than the %zu bytes a configuration file may hold", kMaxConfigBytes);
    }
    say_cannot_read(shown_path, why);
}

}  // namespace

int read_stamp_config_text(const char* text, size_t length, const char* shown_path, StampConfig* config) {
    Problems problems;
    show_text(shown_path, problems.path, sizeof problems.path);
    std::vector<int> set_at(static_cast<size_t>(config_keys().count), 0);
    const char* const end = text + length;
    int line_number = 0;
    for (const char* p = text; p < end;) {
        const char* newline = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* line_end = newline != nullptr ? newline : end;
        const size_t line_length = static_cast<size_t>(line_end - p);
        const char* line = p;
        p = newline != nullptr ? newline + 1 : end;
        line_number++;
        if (line_length > static_cast<size_t>(kMaxConfigLineLength)) {
            say_problem(&problems, line_number, "line longer than %d characters; ignored", kMaxConfigLineLength);
            continue;
        }
        // A NUL would end the key or value early and let a half line pass:
        // the line is refused, the lines after it are read as usual.
        const char* nul = static_cast<const char*>(memchr(line, '\0', line_length));
        if (nul != nullptr) {
            say_problem(&problems, line_number, "bad byte \\x00 at column %d; ignored",
                        static_cast<int>(nul - line) + 1);
            continue;
        }
        char copy[kMaxConfigLineLength + 1];
        memcpy(copy, line, line_length);
        copy[line_length] = '\0';
        read_line(&problems, line_number, copy, line_length, &set_at, config);
    }
    if (problems.count > kMaxProblemLines)
        printf("%s: %d more problems not shown\n", problems.path, problems.count - kMaxProblemLines);
    return problems.count;
}

int read_stamp_config(FILE* file, const char* shown_path, StampConfig* config) {
    // One byte past the limit tells a file that is too large (or grew while
    // it was read) from one that fits exactly.
    std::vector<char> text(kMaxConfigBytes + 1);
    size_t length = 0;
    while (length < text.size()) {
        const size_t got = fread(text.data() + length, 1, text.size() - length, file);
        if (got == 0) break;
        length += got;
    }
    if (ferror(file)) {
        say_cannot_read(shown_path, strerror(errno));
        return -1;
    }
    if (length > kMaxConfigBytes) {
        say_too_large(shown_path, -1);
        return -1;
    }
    return read_stamp_config_text(text.data(), length, shown_path, config);
}

int read_stamp_config_file(const char* host_path, const char* shown_path, StampConfig* config) {
    // Without O_NONBLOCK a FIFO in the file's place would hold the start for
    // ever; it is refused below without a byte read.
    const int fd = open(host_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        say_cannot_read(shown_path, strerror(errno));
        return -1;
    }
    std::unique_ptr<FILE, decltype(&fclose)> file(fdopen(fd, "r"), &fclose);
    if (!file) {
        const int error = errno;
        close(fd);
        say_cannot_read(shown_path, strerror(error));
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        say_cannot_read(shown_path, strerror(errno));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        char why[64];
        snprintf(why, sizeof why, "it is %s, not a regular file", file_kind(st.st_mode));
        say_cannot_read(shown_path, why);
        return -1;
    }
    // A large file (a sparse one costs no disk) is refused before a byte of
    // it is read.
    if (st.st_size > static_cast<off_t>(kMaxConfigBytes)) {
        say_too_large(shown_path, static_cast<long long>(st.st_size));
        return -1;
    }
    return read_stamp_config(file.get(), shown_path, config);
}

void write_stamp_config(const StampConfig& config, FILE* out) {
    const StampConfig defaults = default_stamp_config();
    const ConfigKeyTable& keys = config_keys();
    char value[sizeof StampConfig::zone_text + sizeof StampConfig::camera_name];
    char default_value[sizeof value];
    // Three rounds over the table: values of their own, defaults, no value.
    fprintf(out, "# The configuration in force\n");
    for (int round = 0; round < 3; ++round) {
        if (round == 1) fprintf(out, "# defaults\n");
        for (int i = 0; i < keys.count; ++i) {
            const ConfigKey& key = keys.rows[i];
            const bool has_value = key.write(key, config, value, sizeof value);
            const bool is_default = has_value && key.write(key, defaults, default_value, sizeof default_value) &&
                                    strcmp(value, default_value) == 0;
            if (round == 0 && has_value && !is_default) fprintf(out, "%s = %s\n", key.name, value);
            if (round == 1 && is_default) fprintf(out, "%s = %s\n", key.name, value);
            if (round == 2 && !has_value) fprintf(out, "# %s is not set: %s\n", key.name, key.unset);
        }
    }
}
