// SPDX-License-Identifier: MIT
//
// Whether the daemon is to end from inside a pass: once the system has left
// the boot-time file system (no /etc/inittab) and the boot loader's boot mode
// does not ask it to stay. Both composition modes test this first.
#pragma once

// Tests /etc/inittab on every call and reads the boot mode property once per
// process (a boot mode of 1 clears the auto mode). Returns true when the daemon
// is to end. Without the boot mode property there is no exit test on the call
// that found it missing.
bool boot_conditions_say_exit();

// Releases everything and ends the process with status 0, leaving the
// overlays shown.
[[noreturn]] void exit_from_tick();

// Forgets the boot mode, as at process start.
void boot_conditions_reset();
