// SPDX-License-Identifier: MIT
//
// Taking the configuration file at start, and checking one without starting.
#pragma once

#include "core/stamp.h"

// The exit status of --check-config or --print-config asked for something
// it cannot answer (no FILE, --root alone, an option the daemon refuses).
constexpr int kExitUsageError = 2;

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

// Reads `path` as the daemon would and says the same lines. With
// `with_resources`, in the same-as-fast-OSD mode, also reads every glyph set
// under the stamp's prefix (a set that cannot be read hides the streams of
// its size), refuses the keys a set lacks characters for as the daemon does
// at start, and lays every text out for each resolution as the composer
// would (a text that passes the stream's right edge is moved left onto it);
// in the FreeType mode it puts the font in force and measures each text
// against its box at each resolution. Opens no driver. Returns the exit status: 0 when nothing was found, 1
// otherwise.
int check_stamp_configuration(const Stamp& stamp, const char* path, bool with_resources);

// --check-config FILE: the check above of `path` with the options `argv`
// (-f, -p), the resources included where the camera's files have a root
// (--root DIR, or the simulator's root). What the options say goes to
// standard error. Returns the exit status: 0, 1, or 2 for options the daemon
// refuses.
int check_configuration_command(int argc, char** argv, const char* path);

// Prints the configuration in force as "key = value" lines that
// check_stamp_configuration takes: the file `path` (or, when null, the one
// the daemon would read with the options `argv`) read as the daemon reads it
// at start with those options (-q, and the glyph sets' refusals in the
// same-as-fast-OSD mode). Everything said on the way goes to standard error.
// Returns the exit status: 0, or 2 for options the daemon refuses.
int print_stamp_configuration(int argc, char** argv, const char* path);
