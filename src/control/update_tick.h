// The periodic update tick: one pass of the selected composition mode.
#pragma once

// Runs one pass for every expiry of the tick timer; does nothing once
// `running` is clear. A failed pass clears `running`.
void overlay_update_tick(int signal_number);

// One pass of the same-as-fast-OSD mode over every selected stream. Returns 0,
// or -1 when a stream's data exceeds its budget or a submission is refused.
// Ends the process (status 0) when the system has left the boot-time file
// system and the boot mode does not ask the daemon to stay.
int update_all_overlay_same_fastosd();

// The boot conditions both passes test first: returns true when the daemon
// is to end from inside the pass (no /etc/inittab and auto mode cleared).
bool boot_conditions_say_exit();

// Releases everything and ends the process with status 0, leaving the
// overlays shown.
[[noreturn]] void exit_from_tick();
