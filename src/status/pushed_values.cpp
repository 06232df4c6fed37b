// SPDX-License-Identifier: MIT

#include "status/pushed_values.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bounded_text.h"
#include "core/monotonic_clock.h"
#include "core/pushed_keys.h"
#include "core/shown_bytes.h"
#include "platform/platform.h"
#include "platform/regular_file.h"

namespace {

// A whole file renamed into place, a file written in place and closed, a
// file made (a folder or FIFO is refused at once, a regular file waits for
// its close), a file removed or moved away, and the folder itself going.
constexpr uint32_t kFolderMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Above a folder that is not there yet: anything made or moved in.
constexpr uint32_t kAboveMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

enum class Refusal : int { kNone, kNotRegular, kLink, kTooLarge, kHalfWritten, kBadValue, kUnreadable };

struct Value {
    bool set = false;
    char text[kMaxPushedFileBytes];
    long long taken_ms = 0;
    Refusal said = Refusal::kNone;  // the refusal last said, until a good value
};

struct Watch {
    int fd = -1;
    int folder_wd = -1;     // the values folder, when it is there
    int above_wd = -1;      // the nearest folder above it that is, while it is not
    char folder[128] = "";  // as the camera knows it
    char host[512] = "";    // as this host reaches it, without a trailing slash
    Value values[kPushedKeyCount];
    bool any_set = false;
};

Watch watch;

void update_any_set() {
    watch.any_set = false;
    for (const Value& v : watch.values) watch.any_set = watch.any_set || v.set;
}

void say_refused(int key, Refusal why, const char* format, ...) __attribute__((format(printf, 3, 4)));
void say_refused(int key, Refusal why, const char* format, ...) {
    Value& v = watch.values[key];
    // Once per cause: a writer that goes on writing a bad file does not
    // flood the log.
    if (v.said == why) return;
    v.said = why;
    char reason[shown_bytes_size(kMaxPushedFileBytes) + 128];
    va_list args;
    va_start(args, format);
    vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    char folder[shown_bytes_size(128)];
    show_text(watch.folder, folder, sizeof folder);
    const size_t length = strlen(folder);
    printf("%s%s%s: %s; %s\n", folder, length > 0 && folder[length - 1] == '/' ? "" : "/", pushed_key_name(key),
           reason, v.set ? "the last good value stays" : "no value is shown");
}

void withdraw(int key) {
    watch.values[key].set = false;
    watch.values[key].said = Refusal::kNone;
    update_any_set();
}

// Reads the file of `key`: whole, or not at all.
void read_value(int key) {
    char path[sizeof watch.host + NAME_MAX + 2];
    snprintf(path, sizeof path, "%s/%s", watch.host, pushed_key_name(key));
    // Never blocks on a FIFO, never follows a link out of the folder.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Gone again already: the event of its removal follows.
        if (errno == ENOENT) return;
        if (errno == ELOOP) {
            say_refused(key, Refusal::kLink, "a symbolic link, not followed");
        } else {
            say_refused(key, Refusal::kUnreadable, "cannot be read: %s", strerror(errno));
        }
        return;
    }
    struct stat st;
    char bytes[kMaxPushedFileBytes + 1];
    ssize_t length = -1;
    int error = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(kMaxPushedFileBytes)) {
        // One byte past the limit tells a file that grew from one that fits.
        length = 0;
        while (length < static_cast<ssize_t>(sizeof bytes)) {
            const ssize_t got = read(fd, bytes + length, sizeof bytes - static_cast<size_t>(length));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) error = errno;
            if (got <= 0) break;
            length += got;
        }
    } else if (fstat(fd, &st) != 0) {
        error = errno;
    }
    close(fd);
    if (error != 0) {
        say_refused(key, Refusal::kUnreadable, "cannot be read: %s", strerror(error));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        say_refused(key, Refusal::kNotRegular, "it is %s, not a regular file", file_kind(st.st_mode));
        return;
    }
    if (st.st_size > static_cast<off_t>(kMaxPushedFileBytes) || length > static_cast<ssize_t>(kMaxPushedFileBytes)) {
        say_refused(key, Refusal::kTooLarge, "more than %zu bytes", kMaxPushedFileBytes);
        return;
    }
    // Whole: the value, then one newline, and nothing else.
    const void* first_newline = memchr(bytes, '\n', static_cast<size_t>(length));
    if (length == 0 || first_newline != bytes + length - 1) {
        say_refused(key, Refusal::kHalfWritten, "half-written (a value file ends with its one newline)");
        return;
    }
    bytes[length - 1] = '\0';
    if (memchr(bytes, '\0', static_cast<size_t>(length - 1)) != nullptr || !pushed_value_good(key, bytes)) {
        char shown[shown_bytes_size(kMaxPushedFileBytes)];
        say_refused(key, Refusal::kBadValue, "bad value \"%s\", expected %s", show_text(bytes, shown, sizeof shown),
                    pushed_value_expected(key));
        return;
    }
    Value& v = watch.values[key];
    memcpy(v.text, bytes, static_cast<size_t>(length));
    v.taken_ms = monotonic_ms();
    v.set = true;
    v.said = Refusal::kNone;
    watch.any_set = true;
}

void read_every_value() {
    for (int key = 0; key < kPushedKeyCount; ++key) read_value(key);
}

void drop_watches() {
    for (int* wd : {&watch.folder_wd, &watch.above_wd}) {
        if (*wd >= 0) inotify_rm_watch(watch.fd, *wd);
        *wd = -1;
    }
}

// Watches the folder, or else the nearest folder above it that is there.
// Returns true when the folder itself is watched.
bool arm() {
    drop_watches();
    if (watch.fd < 0 || watch.host[0] != '/') return false;
    // A folder made on the way between two looks is found by the next look;
    // one made after the watch above was set is an event of that watch.
    for (int look = 0; look < 16; ++look) {
        watch.folder_wd = inotify_add_watch(watch.fd, watch.host, kFolderMask);
        if (watch.folder_wd >= 0) return true;
        char above[sizeof watch.host];
        snprintf(above, sizeof above, "%s", watch.host);
        size_t below_length = strlen(above);  // the part of the path below the watch
        for (;;) {
            char* slash = strrchr(above, '/');
            if (slash == nullptr) return false;
            below_length = static_cast<size_t>(slash - above);
            slash[slash == above ? 1 : 0] = '\0';
            watch.above_wd = inotify_add_watch(watch.fd, above, kAboveMask);
            if (watch.above_wd >= 0 || slash == above) break;
        }
        if (watch.above_wd < 0) return false;
        // The next folder down: still missing, the watch above will tell.
        char next[sizeof watch.host];
        const size_t end = strcspn(watch.host + below_length + 1, "/") + below_length + 1;
        snprintf(next, sizeof next, "%.*s", static_cast<int>(end), watch.host);
        struct stat st;
        if (stat(next, &st) != 0) return false;
        inotify_rm_watch(watch.fd, watch.above_wd);
        watch.above_wd = -1;
    }
    return false;
}

void take_folder(const char* folder) {
    snprintf(watch.folder, sizeof watch.folder, "%s", folder);
    if (platform_file_path(folder, watch.host, sizeof watch.host) < 0) watch.host[0] = '\0';
    size_t length = strlen(watch.host);
    while (length > 1 && watch.host[length - 1] == '/') watch.host[--length] = '\0';
    for (int key = 0; key < kPushedKeyCount; ++key) watch.values[key] = Value{};
    watch.any_set = false;
    if (arm()) read_every_value();
}

// One event of the folder's own watch.
void take_folder_event(const inotify_event& e) {
    if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        // The folder went: wait for it again, keeping what was read.
        if (arm()) read_every_value();
        return;
    }
    if (e.len == 0) return;
    const int key = find_pushed_key(e.name);
    if (key < 0) return;  // a writer's temporary file, or anything else
    if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
        withdraw(key);
    } else if (e.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        read_value(key);
    } else if (e.mask & IN_CREATE) {
        // A regular file is read when it is closed; anything else is
        // refused now, as it will never be.
        char path[sizeof watch.host + NAME_MAX + 2];
        snprintf(path, sizeof path, "%s/%s", watch.host, e.name);
        struct stat st;
        if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) read_value(key);
    }
}

}  // namespace

int pushed_values_start(const char* folder) {
    if (watch.fd < 0) watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.fd < 0) {
        printf("Cannot watch for pushed values: %s; none is shown\n", strerror(errno));
        return -1;
    }
    take_folder(folder);
    return 0;
}

void pushed_values_follow(const char* folder) {
    if (watch.fd < 0 || strcmp(folder, watch.folder) == 0) return;
    take_folder(folder);
}

int pushed_values_fd() { return watch.fd; }

void pushed_values_take_news() {
    if (watch.fd < 0) return;
    alignas(inotify_event) char buffer[4096];
    bool rearm = false;
    bool reread = false;
    for (;;) {
        const ssize_t got = read(watch.fd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const inotify_event& e = *reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e.len);
            if (e.mask & IN_Q_OVERFLOW) {
                reread = true;
            } else if (e.wd == watch.folder_wd && watch.folder_wd >= 0) {
                take_folder_event(e);
            } else if (e.wd == watch.above_wd && watch.above_wd >= 0) {
                // Something was made above: perhaps the folder, or a folder
                // on its way.
                rearm = true;
            }
        }
    }
    if (rearm && arm()) reread = true;
    // Events were lost: every file is read again.
    if (reread && watch.folder_wd >= 0) read_every_value();
}

void apply_pushed_values(const StampConfig& config, ShownStatus* status) {
    if (!watch.any_set) return;
    const long long now_ms = config.values_stale_after > 0 ? monotonic_ms() : 0;
    const long long stale_ms = static_cast<long long>(config.values_stale_after) * 1000;
    auto fresh = [&](const Value& v) { return stale_ms == 0 || now_ms - v.taken_ms <= stale_ms; };
    const Value& name = watch.values[kPushedCameraName];
    if (name.set) {
        status->camera_id = fresh(name) ? name.text : "--";
        status->camera_named = true;
    }
    const Value& fahrenheit = watch.values[kPushedFahrenheit];
    if (fahrenheit.set) copy_field(status->sensors.fahrenheit, fresh(fahrenheit) ? fahrenheit.text : "--");
    const Value& celsius = watch.values[kPushedCelsius];
    if (celsius.set) copy_field(status->sensors.celsius, fresh(celsius) ? celsius.text : "--");
    const Value& battery = watch.values[kPushedBattery];
    if (battery.set && fresh(battery)) status->sensors.battery_icon = static_cast<int32_t>(atoi(battery.text));
    for (int i = 0; i < kTextLineCount; i++) {
        const Value& line = watch.values[kPushedLine1 + i];
        if (line.set) status->lines[i] = fresh(line) ? line.text : "--";
    }
}

void pushed_values_reset() {
    if (watch.fd >= 0) close(watch.fd);
    watch = Watch{};
}
