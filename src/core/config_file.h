// SPDX-License-Identifier: MIT
//
// The optional configuration file, stampel.conf: "key = value" lines, blank
// lines and lines whose first non-blank character is '#'. It is read once,
// at start; a change takes effect at the next start.
#pragma once

#include <cstdio>

#include "core/stamp_config.h"

// Where the daemon looks for the file when --config does not name one.
constexpr char kDefaultConfigPath[] = "/etc/stampel.conf";

// Reads the lines of `file` into `config`, which holds the defaults or an
// earlier file's choices. `shown_path` names the file in the messages. Each
// unknown key, bad value or malformed line is said in one line with the
// file, the line number and the key, and leaves that key as it was (its
// default). Returns the number of such lines.
int read_stamp_config(FILE* file, const char* shown_path, StampConfig* config);

// Opens `host_path` (a regular file only, never blocking) and reads it as
// above, naming it `shown_path` in the messages (the path as the daemon
// knows it). Returns the number of problems, or -1 after a line saying why
// the file cannot be read.
int read_stamp_config_file(const char* host_path, const char* shown_path, StampConfig* config);
