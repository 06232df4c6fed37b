// SPDX-License-Identifier: MIT
//
// Taking the configuration file at start, and checking one without starting.
#pragma once

#include "core/stamp.h"

// Reads the file that --config named (the stamp's `config_path`), or else
// /etc/stampel.conf when there is one (silently nothing when there is none),
// into the stamp's configuration. In the same-as-fast-OSD mode a date order,
// clock or camera name that needs a character one of the glyph sets does not
// hold is refused with one line naming the character, and that key keeps its
// default. Never fails: a bad key falls back to its default and the daemon
// runs.
void load_stamp_configuration(Stamp* stamp);

// Reads `path` as the daemon would and says the same lines. Returns the
// exit status: 0 for a file without problems, 1 otherwise.
int check_stamp_configuration(const char* path);
