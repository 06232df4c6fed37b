// SPDX-License-Identifier: MIT
//
// The command line: six options in short and long form, and the long-only
// ones of the configuration file, read into the stamp.
#pragma once

#include <cstdint>

#include "core/stamp.h"

// Longest accepted arguments: the font path is copied into 128-byte item
// fields and the prefix into 64-byte glyph paths.
constexpr int kMaxFontPathLength = 127;
constexpr int kMaxPrefixLength = 39;
constexpr int kMaxStreamPieces = 8;

struct option;

// The options as getopt_long takes them: -r takes no argument in its short
// form but one in its long form, as the boot scripts call it.
extern const char kCommandLineShortOptions[];
extern const struct option kCommandLineLongOptions[];  // ends with a zero entry

// Parses the options into `stamp`, which holds the defaults. Returns 0 when
// every option was accepted and -1 at the first bad one (after its message);
// values set by earlier options stay set.
int parse_command_line(int argc, char** argv, Stamp* stamp);

// Prints the usage text to standard output.
void print_usage();

// Prints the usage text with the lines of --help and --version.
void print_help();

// Whether --help or --version is among the options, read as the parser
// reads them (the first of the two given wins). Prints nothing: unknown
// options are left to parse_command_line.
// --check-config FILE asks for a check of FILE (config_file_to_check).
enum class InformationRequest { kNone, kHelp, kVersion, kCheckConfig };
InformationRequest information_requested(int argc, char** argv);

// The value getopt_long returns for --config FILE (long form only, so that
// no short letter changes meaning).
constexpr int kConfigOption = 258;

// The file --check-config named (after information_requested).
const char* config_file_to_check();
