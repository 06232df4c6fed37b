// SPDX-License-Identifier: MIT
//
// The optional configuration file, stampel.conf: "key = value" lines, blank
// lines and lines whose first non-blank character is '#'. It is read at
// start, and again on SIGHUP (control/config_start.h).
//
// Whatever the file holds, reading it costs little and says little: a file
// larger than kMaxConfigBytes is not read at all, at most kMaxProblemLines
// problems are said (then one line with how many more there were), and the
// file's bytes reach a message only as core/shown_bytes.h shows them. A line
// that is no "key = value" is not echoed, so a link to a file that is not a
// configuration (a secret, say) does not spill it into the log.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/stamp_config.h"

// Where the daemon looks for the file when --config does not name one.
constexpr char kDefaultConfigPath[] = "/etc/stampel.conf";
// The largest file read; a larger one is refused whole.
constexpr size_t kMaxConfigBytes = 64 * 1024;
// Problems said per file; the rest are counted in one line.
constexpr int kMaxProblemLines = 20;
// Longest line taken, its newline not counted.
constexpr int kMaxConfigLineLength = 511;

// Reads the `length` bytes of `text` as the file's lines into `config`,
// which holds the defaults or an earlier file's choices. `shown_path` names
// the file in the messages. Each unknown key, bad value, malformed line and
// repeated key is said in one line with the file, the line number and the
// key as written; a bad value leaves the key as the lines before it set it
// (its default when none did), and of two good lines for one key the later
// one wins. Returns the number of problems.
int read_stamp_config_text(const char* text, size_t length, const char* shown_path, StampConfig* config);

// Reads `file` to its end as above. A file longer than kMaxConfigBytes is
// refused with one line, leaving `config` as it was, and -1 is returned.
int read_stamp_config(FILE* file, const char* shown_path, StampConfig* config);

// Opens `host_path` (a regular file only, never blocking) and reads it as
// above, naming it `shown_path` in the messages (the path as the daemon
// knows it). Returns the number of problems, or -1 after one line saying why
// the file is not read (it cannot be opened, is no regular file or is too
// large); `config` is then left as it was.
int read_stamp_config_file(const char* host_path, const char* shown_path, StampConfig* config);

// Writes the configuration `config` as "key = value" lines that this reader
// takes without a problem: first the keys whose value differs from the
// default, then, after a "# defaults" line, those that hold the default,
// and last, as comments, the keys that hold no value and what the daemon
// does instead.
void write_stamp_config(const StampConfig& config, FILE* out);
