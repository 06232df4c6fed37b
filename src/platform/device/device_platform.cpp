// SPDX-License-Identifier: MIT
//
// The device backend: the real driver node, files and clock.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/build_time.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"

#ifndef TFD_TIMER_CANCEL_ON_SET
#define TFD_TIMER_CANCEL_ON_SET (1 << 1)
#endif

namespace {

// A timer on the wall clock that never expires and is cancelled by the
// kernel whenever the clock is set: its descriptor then polls readable.
int step_fd = -1;

bool arm_step_timer() {
    struct itimerspec never = {};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max();
    return timerfd_settime(step_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

// The root file system the camera's files are read from (empty: /).
char file_root[256];

// `path` under the file root: absolute paths only, as the simulator maps them.
const char* rooted(const char* path, char* out, size_t size) {
    if (file_root[0] == '\0' || path[0] != '/') return path;
    const int length = snprintf(out, size, "%s%s", file_root, path);
    // A path too long for the buffer names nothing that can be opened.
    return length >= 0 && static_cast<size_t>(length) < size ? out : "";
}

}  // namespace

int platform_use_file_root(const char* dir) {
    const size_t length = strlen(dir);
    if (length == 0 || length >= sizeof file_root) return -1;
    snprintf(file_root, sizeof file_root, "%s", dir);
    return 0;
}

const char* platform_file_root() { return file_root[0] != '\0' ? file_root : nullptr; }

int platform_start() { return 0; }

int platform_open_driver(const char* path, int flags) { return open(path, flags); }

int platform_ioctl(int fd, unsigned long request, void* record) { return ioctl(fd, request, record); }

void* platform_mmap(size_t length, int prot, int flags, int fd, off_t offset) {
    return mmap(nullptr, length, prot, flags, fd, offset);
}

FILE* platform_fopen(const char* path, const char* mode) {
    char under_root[512];
    return open_regular_file(rooted(path, under_root, sizeof under_root), path, mode);
}

int platform_stat(const char* path, struct stat* st) {
    char under_root[512];
    return stat(rooted(path, under_root, sizeof under_root), st);
}

int64_t platform_build_time() { return build_day_seconds(); }

int platform_lstat(const char* path, struct stat* st) { return lstat(path, st); }

int platform_mkdir(const char* path, mode_t mode) { return mkdir(path, mode); }

int platform_replace_file(const char* path, const void* data, size_t size) {
    return replace_file_at(path, data, size);
}

int platform_boot_id(char* out, size_t size) { return read_boot_id("/proc/sys/kernel/random/boot_id", out, size); }

int platform_file_path(const char* path, char* out, size_t size) {
    char under_root[512];
    const int length = snprintf(out, size, "%s", rooted(path, under_root, sizeof under_root));
    return length >= 0 && static_cast<size_t>(length) < size ? 0 : -1;
}

int platform_run_clock_command(const char* command) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // `date` reads its argument in the zone of its environment; the
        // command's text is UTC. The child starts with no signal blocked or
        // ignored, as a shell run by system(3) would.
        setenv("TZ", "UTC0", 1);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

int platform_set_clock(int64_t seconds) {
    struct timespec ts = {};
    ts.tv_sec = static_cast<time_t>(seconds);
    if (static_cast<int64_t>(ts.tv_sec) != seconds) {
        errno = EOVERFLOW;
        return -1;
    }
    return clock_settime(CLOCK_REALTIME, &ts);
}

int64_t platform_time_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Not time(2): it reads the coarse clock, which may still show the last
// second a few milliseconds into the next one, just when the tick runs.
time_t platform_time() {
    const int64_t ns = platform_time_ns();
    return static_cast<time_t>(ns >= 0 ? ns / 1000000000LL : -((-ns + 999999999LL) / 1000000000LL));
}

int platform_clock_step_fd() {
    if (step_fd >= 0) return step_fd;
    step_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (step_fd >= 0 && !arm_step_timer()) {
        close(step_fd);
        step_fd = -1;
    }
    return step_fd;
}

bool platform_clock_stepped() {
    if (step_fd < 0) return false;
    uint64_t expiries = 0;
    if (read(step_fd, &expiries, sizeof expiries) < 0 && errno == ECANCELED) {
        arm_step_timer();
        return true;
    }
    return false;
}

// The camera's driver has no event for a stream that starts, stops or
// changes size: it answers the stream-state and stream-format requests and
// nothing else. The daemon asks those of the waiting streams instead
// (control/cause_watch.h).
int platform_driver_change_fd() { return -1; }

bool platform_driver_changed() { return false; }
