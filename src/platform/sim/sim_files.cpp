// Host simulator: files of the camera and the wall clock. Every absolute path
// resolves under $STAMPEL_SIM_ROOT; relative paths stay relative to the
// working directory.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <time.h>

#include "platform/platform.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_root.h"

namespace {

enum class ClockMode { host, set_by_command, fixed };

struct SimClock {
    ClockMode mode = ClockMode::host;
    time_t base = 0;            // wall time at the moment it was set
    struct timespec mono_at_set = {0, 0};
};

SimClock sim_clock;

struct timespec monotonic_now() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

}  // namespace

const char* sim_root_dir() { return getenv("STAMPEL_SIM_ROOT"); }

std::string sim_resolve(const char* path) {
    if (path == nullptr) return std::string();
    if (path[0] != '/') return path;
    const char* root = sim_root_dir();
    return std::string(root ? root : "") + path;
}

int platform_start() {
    const char* root = sim_root_dir();
    if (root == nullptr) {
        printf("STAMPEL_SIM_ROOT is not set\n");
        return -1;
    }
    return 0;
}

FILE* platform_fopen(const char* path, const char* mode) {
    return fopen(sim_resolve(path).c_str(), mode);
}

int platform_stat(const char* path, struct stat* st) { return stat(sim_resolve(path).c_str(), st); }

int platform_file_path(const char* path, char* out, size_t size) {
    const int length = snprintf(out, size, "%s", sim_resolve(path).c_str());
    return length >= 0 && static_cast<size_t>(length) < size ? 0 : -1;
}

void sim_clock_fix(time_t t) {
    sim_clock.mode = ClockMode::fixed;
    sim_clock.base = t;
}

void sim_clock_release() {
    if (sim_clock.mode == ClockMode::fixed) sim_clock.mode = ClockMode::host;
}

void sim_clock_use_host() { sim_clock = SimClock(); }

void sim_clock_set_from(time_t t) {
    sim_clock.mode = ClockMode::set_by_command;
    sim_clock.base = t;
    sim_clock.mono_at_set = monotonic_now();
}

time_t platform_time() {
    switch (sim_clock.mode) {
    case ClockMode::host:
        return time(nullptr);
    case ClockMode::fixed:
        return sim_clock.base;
    case ClockMode::set_by_command: {
        struct timespec now = monotonic_now();
        time_t elapsed = now.tv_sec - sim_clock.mono_at_set.tv_sec;
        if (now.tv_nsec < sim_clock.mono_at_set.tv_nsec) elapsed -= 1;
        return sim_clock.base + elapsed;
    }
    }
    return time(nullptr);
}
