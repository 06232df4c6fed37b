// The command line: six options in short and long form that write straight
// into the settings record and the stream selection below.
#pragma once

#include <cstdint>

#include "control/settings.h"

// Longest accepted arguments: the font path is copied into 128-byte item
// fields and the prefix into 64-byte glyph paths.
constexpr int kMaxFontPathLength = 127;
constexpr int kMaxPrefixLength = 39;
constexpr int kMaxStreamPieces = 8;

extern int autorun;
extern int32_t stream_list[kMaxStreamPieces];
extern int stream_count;
extern int32_t stream_enabled[kStreamCount];

// Parses the options into the settings and the stream selection. Returns 0
// when every option was accepted and -1 at the first bad one (after its
// message); values set by earlier options stay set.
int parse_command_line(int argc, char** argv);

// Prints the usage text to standard output.
void print_usage();

// Clears the stream selection and `autorun` (tests start every case afresh).
void reset_command_line_state();
