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

// Whether --help, --version, --check-config or --print-config is among the
// options, read as the parser reads them (the first given wins). Prints
// nothing, except for a request that cannot be answered: --check-config
// without its FILE (or with an option in its place), and --root without
// either configuration request, say so on standard error and are
// kUsageError; other unknown options are left to parse_command_line.
// --check-config FILE asks for a check of FILE, --print-config [FILE] for
// the configuration in force (config_file_named), --root DIR for the files
// under DIR (file_root_named).
enum class InformationRequest { kNone, kHelp, kVersion, kCheckConfig, kPrintConfig, kUsageError };
InformationRequest information_requested(int argc, char** argv);

// The values getopt_long returns for the long-only options, so that no
// short letter changes meaning.
constexpr int kConfigOption = 258;
constexpr int kCheckConfigOption = 259;
constexpr int kPrintConfigOption = 260;
constexpr int kRootOption = 261;

// The file --check-config or --print-config named (after
// information_requested); null when --print-config named none.
const char* config_file_named();

// The folder --root named (after information_requested), or null.
const char* file_root_named();
