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

// Reads the same file again (on SIGHUP) into a configuration of its own.
// When it has no problem the stamp's configuration is replaced by it whole
// and one line says so; otherwise each problem is said as at start, one
// more line says that the running configuration is kept, the stamp is left
// as it was and false is returned. Without --config and without
// /etc/stampel.conf the defaults are taken, as a start would. Nothing else
// of the stamp (the command line, the boot loader's facts) is read again.
bool reload_stamp_configuration(Stamp* stamp);

// Reads `path` as the daemon would and says the same lines. Returns the
// exit status: 0 for a file without problems, 1 otherwise.
int check_stamp_configuration(const char* path);
