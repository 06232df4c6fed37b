// SPDX-License-Identifier: MIT
//
// The command-line conventions every stampel tool follows: options anywhere
// (getopt_long), -h/--help on standard output with exit status 0, --version,
// usage errors on standard error with exit status 2, and failures at run
// time as "tool: what failed: why" with exit status 1.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// What a tool says about itself.
struct ToolInfo {
    const char* name;      // "stampel-bmp"
    const char* synopsis;  // what follows the name on the usage line: "[OPTION]... IN.png OUT.bmp"
    const char* help;      // the rest of --help: description and options, one per line
};

// The value getopt_long returns for --version (no short form).
constexpr int kVersionOption = 0x100;

// The tool's name in messages: the one given to parse_options, or the
// program's own name before that.
const char* tool_name();

// Parses argv with getopt_long. `short_options` and `long_options` hold the
// tool's own options, without -h/--help and --version, which are added here
// (the long list ends with a zero entry). Calls `on_option(letter, optarg)`
// for each of the tool's options; it returns false when the option's
// argument is refused (the usage error then names the option and the
// argument) or calls usage_error() itself with a more precise message.
// Handles --help and --version (exit 0) and unknown options or missing
// arguments (exit 2). Returns the operands, in order.
template <typename OnOption>
std::vector<std::string> parse_options(const ToolInfo& info, int argc, char** argv, const char* short_options,
                                       const option* long_options, OnOption on_option);

// Prints "tool: <message>", the usage line and a hint at --help on standard
// error, and exits with status 2.
[[noreturn]] __attribute__((format(printf, 1, 2))) void usage_error(const char* format, ...);

// Prints "tool: <message>" on standard error; returns kExitFailure.
__attribute__((format(printf, 1, 2))) int report_failure(const char* format, ...);

// Prints "tool: warning: <message>" on standard error.
__attribute__((format(printf, 1, 2))) void report_warning(const char* format, ...);

// Makes the folder `dir` itself (mode 0755) unless it is already a folder;
// never makes a missing parent. Returns 0, or -1 after "tool: cannot create
// folder DIR: why".
int make_output_folder(const std::string& dir);

// Internals of parse_options.
namespace cli_detail {
void start(const ToolInfo& info, int argc, char** argv, const char* short_options, const option* long_options,
           std::string* all_short, std::vector<option>* all_long);
// Handles the options every tool has; returns true when `letter` was one.
bool common_option(int letter);
// "--name" or "-c" of the tool's option `letter`.
std::string option_name(int letter);
}  // namespace cli_detail

template <typename OnOption>
std::vector<std::string> parse_options(const ToolInfo& info, int argc, char** argv, const char* short_options,
                                       const option* long_options, OnOption on_option) {
    std::string all_short;
    std::vector<option> all_long;
    cli_detail::start(info, argc, argv, short_options, long_options, &all_short, &all_long);
    for (;;) {
        const int letter = getopt_long(argc, argv, all_short.c_str(), all_long.data(), nullptr);
        if (letter == -1) break;
        if (cli_detail::common_option(letter)) continue;
        if (!on_option(letter, optarg))
            usage_error("invalid argument '%s' for %s", optarg ? optarg : "", cli_detail::option_name(letter).c_str());
    }
    return std::vector<std::string>(argv + optind, argv + argc);
}
