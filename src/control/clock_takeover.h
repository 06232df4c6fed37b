// SPDX-License-Identifier: MIT
//
// Taking the clock over from the boot loader at start-up: the system clock is
// set one second past the time the boot loader's own display showed last,
// once per boot, so that the first overlay continues where the boot loader's
// left off.
#pragma once

// Sets the clock from /proc/device-tree/fastosd_last_secs with the shell's
// `date -s` (in UTC), checks that it took, and records under /run, with the
// kernel's boot id, that it was done at this boot; a restart within the
// same boot leaves the clock alone, and so does a boot loader that left no
// time or a clock that already reads later than it (the clock is never
// wound back). Every outcome is said in one line; nothing here stops the
// start.
void set_clock_from_boot_loader();
