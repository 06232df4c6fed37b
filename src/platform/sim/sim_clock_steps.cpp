// SPDX-License-Identifier: MIT
//
// Host simulator: telling the daemon that the simulated wall clock was
// stepped from outside. The clock moves when $STAMPEL_SIM_ROOT/sim/clock is
// written; an inotify descriptor on the sim folder (or, until that folder
// exists, on the root for its creation) polls readable then.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/sim/sim_root.h"

namespace {

int notify_fd = -1;
int sim_folder_watch = -1;
std::string watched_root;

// Watches the sim folder when it exists; returns true when the watch was
// added now (the clock file may have been written before it was).
bool watch_sim_folder() {
    if (sim_folder_watch >= 0) return false;
    const std::string folder = watched_root + "/sim";
    sim_folder_watch = inotify_add_watch(notify_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    return sim_folder_watch >= 0;
}

}  // namespace

int platform_clock_step_fd() {
    const char* root = sim_root_dir();
    if (root == nullptr) return -1;
    if (notify_fd >= 0 && watched_root == root) return notify_fd;
    // Another root (tests point one process at several in turn).
    if (notify_fd >= 0) close(notify_fd);
    sim_folder_watch = -1;
    notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_fd < 0) return -1;
    watched_root = root;
    if (!watch_sim_folder()) inotify_add_watch(notify_fd, root, IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    return notify_fd;
}

bool platform_clock_stepped() {
    if (notify_fd < 0) return false;
    alignas(struct inotify_event) char events[4096];
    bool stepped = false;
    ssize_t got;
    while ((got = read(notify_fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(events + at);
            if (e->wd == sim_folder_watch) {
                if (e->len > 0 && strcmp(e->name, "clock") == 0) stepped = true;
            } else if (e->len > 0 && strcmp(e->name, "sim") == 0 && watch_sim_folder()) {
                stepped = true;
            }
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
        }
    }
    return stepped;
}
