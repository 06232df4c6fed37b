// SPDX-License-Identifier: MIT

#include "control/boot_conditions.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "control/resources.h"
#include "control/service_notify.h"
#include "platform/platform.h"
#include "status/device_tree.h"

namespace {

// Set when the boot mode property has been looked at, before the read, so a
// missing property is not looked for again.
bool boot_mode_read = false;
// Cleared when the boot mode reads 1: the daemon then ends once the system
// has left the boot-time file system.
bool auto_mode = true;

}  // namespace

bool boot_conditions_say_exit() {
    struct stat st;
    const bool in_boot_fs = platform_stat("/etc/inittab", &st) == 0;
    if (!boot_mode_read) {
        boot_mode_read = true;
        int32_t boot_mode = 0;
        // Without the property there is no exit test on this pass.
        if (device_tree_read_int("kx_boot_mode", &boot_mode) < 0) return false;
        if (boot_mode == 1) auto_mode = false;
    }
    return !in_boot_fs && !auto_mode;
}

void exit_from_tick() {
    service_leaving();
    release_all_resources();
    printf("*****Not in cpio fs and not auto mode,stampel_cpio auto mode exit,byebye\n");
    exit(0);
}

void boot_conditions_reset() {
    boot_mode_read = false;
    auto_mode = true;
}
