// SPDX-License-Identifier: MIT
//
// Feeds arbitrary command lines to the option parser: the input's first 12
// NUL-separated words follow the program name. Besides the sanitizers'
// reports, it stops on any broken promise of the parser, whatever the words:
// - it returns 0 or -1, and writes nothing of the settings but the fields
//   its options name, nor any argument's characters;
// - the font path and the prefix stay NUL-terminated and within the lengths
//   their users copy them into (127 and 39 characters), so a longer -l or -p
//   is refused;
// - the stream the passes start from is one of 0 to 7;
// - an accepted command line had no unknown option nor one without its
//   argument, set the adc channel to 0 to 3, and left the font path, the
//   prefix and autorun as its last -l, -p and -r said (the options as
//   getopt_long reads them against the usage's table);
// - parsing the same words again, from the start state, gives the same state.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "core/stamp.h"

namespace {

constexpr size_t kMaxWords = 12;

void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "broken promise: %s\n", what);
    abort();
}

// A command line whose argv points into strings of its own, so that the
// parser may reorder argv as getopt_long does.
struct CommandLine {
    std::vector<std::string> words;
    std::vector<char*> argv;

    explicit CommandLine(const std::vector<std::string>& operands) : words{"stampel"} {
        words.insert(words.end(), operands.begin(), operands.end());
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

std::vector<std::string> split_words(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < size && words.size() < kMaxWords) {
        const void* nul = memchr(data + start, 0, size - start);
        const size_t end = nul == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
        words.emplace_back(reinterpret_cast<const char*>(data) + start, end - start);
        start = end + 1;
    }
    return words;
}

// What getopt_long hands the parser, option by option, against the parser's
// own option table.
struct OptionSeen {
    int letter;
    std::string argument;
};

std::vector<OptionSeen> options_seen(const std::vector<std::string>& operands) {
    CommandLine line(operands);
    std::vector<OptionSeen> seen;
    opterr = 0;
    optind = 0;
    for (;;) {
        const int letter =
            getopt_long(line.argc(), line.argv.data(), kCommandLineShortOptions, kCommandLineLongOptions, nullptr);
        if (letter == -1) return seen;
        seen.push_back({letter, optarg != nullptr ? optarg : ""});
    }
}

bool terminated_within(const char* field, size_t size, size_t max_length) {
    const void* nul = memchr(field, 0, size);
    return nul != nullptr && static_cast<size_t>(static_cast<const char*>(nul) - field) <= max_length;
}

// Whether two stamps hold the same options (the fields the parser writes).
bool same_options(const Stamp& a, const Stamp& b) {
    return a.mode == b.mode && a.adc_channel == b.adc_channel && strcmp(a.prefix, b.prefix) == 0 &&
           strcmp(a.font_path, b.font_path) == 0 && a.autorun == b.autorun && a.first_stream == b.first_stream &&
           memcmp(a.streams, b.streams, sizeof a.streams) == 0 && strcmp(a.config_path, b.config_path) == 0;
}

// The whole state the parser may change: the stamp it reads the options into.
struct ParserState {
    int result;
    Stamp stamp;

    bool operator==(const ParserState& o) const { return result == o.result && same_options(stamp, o.stamp); }
};

ParserState parse(const std::vector<std::string>& operands) {
    CommandLine line(operands);
    ParserState state;
    state.stamp = default_stamp();
    state.result = parse_command_line(line.argc(), line.argv.data(), &state.stamp);
    check(std::vector<std::string>(line.words.begin() + 1, line.words.end()) == operands,
          "the parser writes no argument's characters");
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> operands = split_words(data, size);

    const Stamp fresh = default_stamp();
    const ParserState state = parse(operands);
    check(state.result == 0 || state.result == -1, "the parser returns 0 or -1");
    const Stamp& s = state.stamp;

    check(terminated_within(s.font_path, sizeof s.font_path, kMaxFontPathLength),
          "the font path stays within its length");
    check(terminated_within(s.prefix, sizeof s.prefix, kMaxPrefixLength), "the prefix stays within its length");
    check(terminated_within(s.config_path, sizeof s.config_path, sizeof s.config_path - 1),
          "the configuration's path stays within its field");
    check(s.first_stream >= 0 && s.first_stream < kStreamCount, "the first stream is one of 0 to 7");
    check(s.config.date_order == fresh.config.date_order && s.config.name_set == fresh.config.name_set &&
              s.config.outline_width == fresh.config.outline_width,
          "the options leave the configuration alone");
    check(s.camera_id_on_osd == fresh.camera_id_on_osd, "the options leave the boot loader's facts alone");

    if (state.result == 0) {
        std::string font_path = fresh.font_path;
        std::string prefix = fresh.prefix;
        bool autorun = false;
        for (const OptionSeen& o : options_seen(operands)) {
            check(o.letter != '?' && o.letter != ':', "an unknown option or a missing argument is refused");
            if (o.letter == 'l') font_path = o.argument;
            if (o.letter == 'p') prefix = o.argument;
            if (o.letter == 'r') autorun = true;
        }
        check(font_path == s.font_path, "the font path is the last -l");
        check(prefix == s.prefix, "the prefix is the last -p");
        check(s.autorun == autorun, "autorun is on when -r was given");
        check(s.adc_channel >= 0 && s.adc_channel <= 3, "an accepted adc channel is 0 to 3");
    }

    check(parse(operands) == state, "the same words parse alike from the start state");
    return 0;
}
