// SPDX-License-Identifier: MIT
//
// Host simulator: files of the camera and the wall clock. Every absolute path
// resolves under $STAMPEL_SIM_ROOT; relative paths stay relative to the
// working directory.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/build_time.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_fs.h"
#include "platform/sim/sim_root.h"

namespace {

enum class ClockMode { host, set_by_command, fixed };

constexpr int64_t kNsPerSecond = 1000000000LL;

struct SimClock {
    ClockMode mode = ClockMode::host;
    int64_t base_ns = 0;    // wall time at the moment it was set (fixed: the time)
    int64_t mono_at_set = 0;  // the monotonic clock at that moment
};

SimClock sim_clock;

int64_t monotonic_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

// Sets the clock to `value_ns` as it was `ago_ns` ago: it reads that plus
// the monotonic time since.
void set_clock(int64_t value_ns, int64_t ago_ns) {
    sim_clock.mode = ClockMode::set_by_command;
    sim_clock.base_ns = value_ns;
    sim_clock.mono_at_set = monotonic_ns() - (ago_ns > 0 ? ago_ns : 0);
}

// $STAMPEL_SIM_ROOT/sim/clock, as last read: a test moves the simulated wall
// clock by writing a new number of seconds into it.
struct ClockFile {
    char host_path[PATH_MAX] = "";
    bool stat_known = false;
    struct stat st = {};
    int64_t read_at_ns = 0;
    bool seen = false;
    std::string content;
};

ClockFile clock_file;

// A file written twice within one tick of the file system's clock keeps its
// mtime and may keep its size; while it is that young its content is read.
constexpr int64_t kRacyWindowNs = 50 * 1000000LL;

int64_t wall_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t mtime_ns(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Reads a whole decimal number (an optional minus sign, digits, then only
// white space) that fits in 64 bits.
bool parse_seconds(const std::string& text, int64_t* value) {
    const char* p = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end != '\0') return false;
    *value = v;
    return true;
}

// Sets the clock when the clock file's content is new.
void follow_clock_file() {
    const char* root = sim_root_dir();
    if (root == nullptr) return;
    char path[PATH_MAX];
    if (snprintf(path, sizeof path, "%s/sim/clock", root) >= static_cast<int>(sizeof path)) return;
    if (strcmp(path, clock_file.host_path) != 0) {
        clock_file = ClockFile();
        snprintf(clock_file.host_path, sizeof clock_file.host_path, "%s", path);
    }
    struct stat st;
    if (stat(path, &st) < 0) {
        clock_file.stat_known = false;
        return;
    }
    const bool same = clock_file.stat_known && st.st_ino == clock_file.st.st_ino &&
                      st.st_size == clock_file.st.st_size && mtime_ns(st) == mtime_ns(clock_file.st);
    if (same && mtime_ns(st) + kRacyWindowNs <= clock_file.read_at_ns) return;
    std::string text;
    clock_file.read_at_ns = wall_ns();
    if (sim_read_whole_file(path, &text) < 0) return;
    clock_file.stat_known = true;
    clock_file.st = st;
    if (clock_file.seen && text == clock_file.content) return;
    clock_file.seen = true;
    clock_file.content = text;
    int64_t seconds = 0;
    if (!parse_seconds(text, &seconds) || !sim_clock_can_hold(seconds)) {
        std::string shown = text;
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
        fprintf(stderr, "sim clock: /sim/clock holds \"%s\", not a number of seconds; ignored\n", shown.c_str());
        return;
    }
    // The step took effect when it was written, not now: the clock keeps
    // the writer's phase within the second.
    set_clock(seconds * kNsPerSecond, clock_file.read_at_ns - mtime_ns(st));
}

}  // namespace

const char* sim_root_dir() { return getenv("STAMPEL_SIM_ROOT"); }

bool sim_resolve(const char* path, char* out, size_t size) {
    const char* root = path != nullptr && path[0] == '/' ? sim_root_dir() : nullptr;
    const int length = snprintf(out, size, "%s%s", root != nullptr ? root : "", path != nullptr ? path : "");
    return length >= 0 && static_cast<size_t>(length) < size;
}

std::string sim_resolve(const char* path) {
    if (path == nullptr) return std::string();
    const char* root = path[0] == '/' ? sim_root_dir() : nullptr;
    return std::string(root != nullptr ? root : "") + path;
}

int platform_start() {
    const char* root = sim_root_dir();
    if (root == nullptr) {
        printf("STAMPEL_SIM_ROOT is not set\n");
        return -1;
    }
    return 0;
}

// Paths are resolved into a buffer on the stack: reading the camera's files
// allocates nothing in the simulator that the device would not.
FILE* platform_fopen(const char* path, const char* mode) {
    char host[PATH_MAX];
    if (!sim_resolve(path, host, sizeof host)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    return open_regular_file(host, path, mode);
}

int platform_stat(const char* path, struct stat* st) {
    char host[PATH_MAX];
    if (!sim_resolve(path, host, sizeof host)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return stat(host, st);
}

// $STAMPEL_SIM_ROOT/sim/build_time, when it holds a number of seconds,
// stands for the day the daemon was built; otherwise the build's own day.
// Read into the stack on every call: a pass allocates nothing here that it
// would not on a device.
int64_t platform_build_time() {
    const char* root = sim_root_dir();
    char path[PATH_MAX];
    if (root == nullptr || snprintf(path, sizeof path, "%s/sim/build_time", root) >= static_cast<int>(sizeof path))
        return build_day_seconds();
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return build_day_seconds();
    char text[64];
    struct stat st;
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return build_day_seconds();
    text[n] = '\0';
    char* end = nullptr;
    errno = 0;
    const long long seconds = strtoll(text, &end, 10);
    if (end == text || errno == ERANGE) return build_day_seconds();
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    return *end == '\0' ? static_cast<int64_t>(seconds) : build_day_seconds();
}

int platform_lstat(const char* path, struct stat* st) {
    char host[PATH_MAX];
    if (!sim_resolve(path, host, sizeof host)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return lstat(host, st);
}

int platform_replace_file(const char* path, const void* data, size_t size) {
    char host[PATH_MAX];
    if (!sim_resolve(path, host, sizeof host)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return replace_file_at(host, data, size);
}

// The simulated camera's boot id is its own file under the root. A root
// without one gets a new id drawn from the host's kernel the first time it
// is asked, and keeps it: every start on that root is then within one boot
// until a test writes another id (or removes the file) to stand for a new
// boot.
int platform_boot_id(char* out, size_t size) {
    char host[PATH_MAX];
    if (sim_root_dir() == nullptr) {
        errno = ENOENT;
        return -1;
    }
    if (!sim_resolve("/proc/sys/kernel/random/boot_id", host, sizeof host)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (read_boot_id(host, out, size) == 0) return 0;
    if (errno != ENOENT) return -1;
    char id[64];
    if (read_boot_id("/proc/sys/kernel/random/uuid", id, sizeof id) < 0) return -1;
    std::string line = std::string(id) + "\n";
    if (sim_make_parent_dirs(host) < 0) return -1;
    // O_EXCL: two starts racing on one root agree on the id that won.
    const int fd = open(host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        close(fd);
        if (!written) return -1;
    } else if (errno != EEXIST) {
        return -1;
    }
    return read_boot_id(host, out, size);
}

// A camera always has /run (a file system emptied at every boot); a root
// need not: the folders above the one asked for are made as needed.
int platform_mkdir(const char* path, mode_t mode) {
    char host[PATH_MAX];
    if (!sim_resolve(path, host, sizeof host)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (path[0] == '/' && sim_make_parent_dirs(host) < 0) return -1;
    return mkdir(host, mode);
}

int platform_file_path(const char* path, char* out, size_t size) { return sim_resolve(path, out, size) ? 0 : -1; }

// The simulated camera's root is its file root: the variable names it.
int platform_use_file_root(const char* dir) {
    if (dir[0] == '\0' || strlen(dir) >= PATH_MAX) return -1;
    return setenv("STAMPEL_SIM_ROOT", dir, 1) == 0 ? 0 : -1;
}

const char* platform_file_root() { return sim_root_dir(); }

void sim_clock_fix(time_t t) {
    sim_clock.mode = ClockMode::fixed;
    sim_clock.base_ns = static_cast<int64_t>(t) * kNsPerSecond;
}

void sim_clock_fix_ns(int64_t ns) {
    sim_clock.mode = ClockMode::fixed;
    sim_clock.base_ns = ns;
}

void sim_clock_release() {
    if (sim_clock.mode == ClockMode::fixed) sim_clock.mode = ClockMode::host;
}

void sim_clock_use_host() {
    sim_clock = SimClock();
    clock_file = ClockFile();
}

bool sim_clock_can_hold(int64_t seconds) {
    // A margin of a year of running below the limit of 64-bit nanoseconds.
    constexpr int64_t kLimit = INT64_MAX / kNsPerSecond - 366LL * 86400;
    return seconds <= kLimit && seconds >= -kLimit;
}

void sim_clock_set_from(time_t t) { set_clock(static_cast<int64_t>(t) * kNsPerSecond, 0); }

int64_t platform_time_ns() {
    follow_clock_file();
    switch (sim_clock.mode) {
    case ClockMode::host:
        return wall_ns();
    case ClockMode::fixed:
        return sim_clock.base_ns;
    case ClockMode::set_by_command:
        return sim_clock.base_ns + (monotonic_ns() - sim_clock.mono_at_set);
    }
    return wall_ns();
}

time_t platform_time() {
    const int64_t ns = platform_time_ns();
    // Rounded down, times before 1970 included.
    return static_cast<time_t>(ns >= 0 ? ns / kNsPerSecond : -((-ns + kNsPerSecond - 1) / kNsPerSecond));
}
