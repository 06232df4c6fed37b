// SPDX-License-Identifier: MIT
//
// Host simulator: telling the daemon that the simulated driver's streams may
// have changed. They change when $STAMPEL_SIM_ROOT/dev/iav is written, made,
// moved there or removed; an inotify descriptor on the dev folder (or, until
// that folder exists, on the root for its creation) polls readable then.
#include <cstring>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/sim/sim_root.h"

namespace {

constexpr uint32_t kDriverFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;

int notify_fd = -1;
int dev_folder_watch = -1;
std::string watched_root;

bool watch_dev_folder() {
    if (dev_folder_watch >= 0) return false;
    const std::string folder = watched_root + "/dev";
    dev_folder_watch = inotify_add_watch(notify_fd, folder.c_str(), kDriverFileEvents | IN_ONLYDIR);
    return dev_folder_watch >= 0;
}

}  // namespace

int platform_driver_change_fd() {
    const char* root = sim_root_dir();
    if (root == nullptr) return -1;
    if (notify_fd >= 0 && watched_root == root) return notify_fd;
    // Another root (tests point one process at several in turn).
    if (notify_fd >= 0) close(notify_fd);
    dev_folder_watch = -1;
    notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_fd < 0) return -1;
    watched_root = root;
    if (!watch_dev_folder()) inotify_add_watch(notify_fd, root, IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    return notify_fd;
}

bool platform_driver_changed() {
    if (notify_fd < 0) return false;
    alignas(struct inotify_event) char events[4096];
    bool changed = false;
    ssize_t got;
    while ((got = read(notify_fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(events + at);
            if (e->wd == dev_folder_watch) {
                if (e->len > 0 && strcmp(e->name, "iav") == 0) changed = true;
            } else if (e->len > 0 && strcmp(e->name, "dev") == 0 && watch_dev_folder()) {
                changed = true;
            }
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
        }
    }
    return changed;
}
