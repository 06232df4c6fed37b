// SPDX-License-Identifier: MIT
//
// The FreeType mode's pass over every selected stream: it decides which
// streams are composed, writes the resolution's layout and refreshes what
// they show, hands each one to the composition, submits it, and slows the
// tick to once a second once something is shown.
#pragma once

// One pass. Returns 0 (also when nothing was submitted), or -1 when a stream's
// data exceeds its budget or a submission is refused. Ends the process
// (status 0) when the system has left the boot-time file system and the boot
// mode does not ask the daemon to stay.
int update_all_overlay();
