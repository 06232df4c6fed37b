// SPDX-License-Identifier: MIT

#include "control/driver_wait.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "control/main_loop.h"
#include "control/service_notify.h"
#include "core/monotonic_clock.h"
#include "overlay/buffer/overlay_buffer.h"
#include "platform/platform.h"

namespace {

// A driver that is loaded, or gets ready, after the daemon starts: each step
// of start-up that needs it (the open, the buffer query, the mapping) is
// tried again every 5 ms until it works. Its error is said once, and again
// only when it changes, so that a missing driver costs one log line rather
// than two hundred a second; once the step works after a wait, one line says
// how long the wait was and how many attempts failed. A permission error
// will not clear by itself soon: it is tried once a second.
struct ReadyWait {
    const char* what;   // the perror prefix, naming the step
    const char* name;   // the step in the line said after a wait
    long long start_ms;
    long long failed = 0;
    int said = 0;       // the error last said, 0 before any
};

ReadyWait begin_wait(const char* what, const char* name) { return ReadyWait{what, name, monotonic_ms()}; }

// Notes a failed attempt (errno holds why) and waits for the next one.
// Returns false when a termination signal came first: start-up then stops.
bool wait_after_failure(ReadyWait* wait) {
    const int error = errno;
    wait->failed++;
    if (error != wait->said) {
        perror(wait->what);
        wait->said = error;
    }
    // A start that waits is alive: its start-up timeout is extended.
    service_still_starting();
    const bool permission = error == EACCES || error == EPERM;
    const int steps = permission ? 20 : 1;
    for (int step = 0; step < steps; ++step) {
        if (termination_requested()) return false;
        usleep(permission ? 50000 : 5000);
    }
    return !termination_requested();
}

void say_wait_over(const ReadyWait& wait, const char* done) {
    if (wait.failed == 0) return;
    printf("%s: %s after waiting %lld ms; %lld attempt%s failed\n", wait.name, done, monotonic_ms() - wait.start_ms,
           wait.failed, wait.failed == 1 ? "" : "s");
}

}  // namespace

int open_driver_when_present() {
    ReadyWait wait = begin_wait("/dev/iav", "/dev/iav");
    for (;;) {
        const int fd = platform_open_driver("/dev/iav", O_RDWR);
        if (fd >= 0) {
            say_wait_over(wait, "opened");
            return fd;
        }
        if (!wait_after_failure(&wait)) return -1;
    }
}

BufferWait map_buffer_when_ready(int driver_fd) {
    BufferQuery query;
    ReadyWait asked = begin_wait("IAV_IOC_QUERY_BUF", "IAV_IOC_QUERY_BUF");
    while (query_overlay_buffer(driver_fd, &query) < 0)
        if (!wait_after_failure(&asked)) return BufferWait::kStopped;
    say_wait_over(asked, "answered");

    ReadyWait mapping = begin_wait("overlay: map_overlay failed", "overlay: map_overlay");
    void* start;
    while ((start = map_overlay_buffer(driver_fd, query)) == MAP_FAILED)
        if (!wait_after_failure(&mapping)) return BufferWait::kStopped;
    say_wait_over(mapping, "mapped");
    return take_overlay_mapping(start, query.length) < 0 ? BufferWait::kNoRoom : BufferWait::kMapped;
}
