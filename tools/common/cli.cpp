// SPDX-License-Identifier: MIT
#include "cli.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "stampel_version.h"

namespace {

// Set by cli_detail::start. Before that, tool_name falls back to the program's own name and
// exit_with_usage_hint prints no usage line.
const ToolInfo* current = nullptr;
// The long options without the terminating zero entry, kept for option_name.
std::vector<option> current_long;

// Needs current to be set.
void print_usage_line(FILE* to) { fprintf(to, "Usage: %s %s\n", current->name, current->synopsis); }

// After a usage error: the usage line and where to read more, then exit 2.
[[noreturn]] void exit_with_usage_hint() {
    if (current != nullptr) {
        print_usage_line(stderr);
        fprintf(stderr, "Try '%s --help' for more information.\n", current->name);
    }
    exit(kExitUsage);
}

// The prefix goes between "tool: " and the message; a newline is added.
void vreport(const char* prefix, const char* format, va_list args) {
    fprintf(stderr, "%s: %s", tool_name(), prefix);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
}

}  // namespace

const char* tool_name() { return current != nullptr ? current->name : program_invocation_short_name; }

void usage_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport("", format, args);
    va_end(args);
    exit_with_usage_hint();
}

int report_failure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport("", format, args);
    va_end(args);
    return kExitFailure;
}

void report_warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport("warning: ", format, args);
    va_end(args);
}

// Only the last component is made. An existing folder counts as success; an existing non-folder is
// reported with ENOTDIR's text instead of EEXIST's.
int make_output_folder(const std::string& dir) {
    if (mkdir(dir.c_str(), 0755) == 0) return 0;
    // Saved before stat can overwrite errno.
    const int why = errno;
    struct stat st;
    if (why == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    report_failure("cannot create folder %s: %s", dir.c_str(), strerror(why == EEXIST ? ENOTDIR : why));
    return -1;
}

namespace cli_detail {

void start(const ToolInfo& info, int argc, char** argv, const char* short_options, const option* long_options,
           std::string* all_short, std::vector<option>* all_long) {
    (void)argc;
    current = &info;
    // getopt's own messages ("unrecognized option '--x'") start with argv[0].
    argv[0] = const_cast<char*>(info.name);
    opterr = 1;
    // Resetting optind lets getopt_long start again from the first argument.
    optind = 1;
    // '+' is not used: options may follow the operands, as in GNU tools.
    *all_short = std::string(short_options) + "h";
    all_long->clear();
    for (const option* o = long_options; o != nullptr && o->name != nullptr; ++o) all_long->push_back(*o);
    all_long->push_back(option{"help", no_argument, nullptr, 'h'});
    all_long->push_back(option{"version", no_argument, nullptr, kVersionOption});
    // Copied before the terminator is added, so option_name can walk it without meeting a null
    // name.
    current_long = *all_long;
    // getopt_long stops its list at an all-zero entry.
    all_long->push_back(option{nullptr, 0, nullptr, 0});
}

bool common_option(int letter) {
    switch (letter) {
    case 'h':
        print_usage_line(stdout);
        fputs(current->help, stdout);
        exit(kExitOk);
    case kVersionOption:
        printf("%s %s\n", current->name, STAMPEL_VERSION);
        exit(kExitOk);
    // '?' is an unknown option and ':' a missing argument. Both end the run with status 2.
    case '?':
    case ':':
        exit_with_usage_hint();  // getopt has said what is wrong
    default:
        return false;
    }
}

// Prefers the first long option with that value and falls back to the short form, as in "-c".
std::string option_name(int letter) {
    for (const option& o : current_long)
        if (o.val == letter) return std::string("--") + o.name;
    return std::string("-") + static_cast<char>(letter);
}

}  // namespace cli_detail
