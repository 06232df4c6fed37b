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
#include "control/daemon_state.h"
#include "core/settings.h"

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

// The whole state the parser may change.
struct ParserState {
    int result;
    uint8_t settings[sizeof(OverlaySettings)];
    bool autorun;
    bool selected[kStreamCount];

    bool operator==(const ParserState& o) const {
        return result == o.result && memcmp(settings, o.settings, sizeof settings) == 0 && autorun == o.autorun &&
               memcmp(selected, o.selected, sizeof selected) == 0;
    }
};

ParserState parse(const std::vector<std::string>& operands) {
    reset_daemon_state();
    CommandLine line(operands);
    ParserState state;
    state.result = parse_command_line(line.argc(), line.argv.data());
    check(std::vector<std::string>(line.words.begin() + 1, line.words.end()) == operands,
          "the parser writes no argument's characters");
    memcpy(state.settings, &g_settings, sizeof g_settings);
    state.autorun = autorun_requested();
    for (int s = 0; s < kStreamCount; ++s) state.selected[s] = stream_selected(s);
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> operands = split_words(data, size);

    reset_daemon_state();
    static OverlaySettings fresh;
    memcpy(&fresh, &g_settings, sizeof fresh);

    const ParserState state = parse(operands);
    check(state.result == 0 || state.result == -1, "the parser returns 0 or -1");
    OverlaySettings s;
    memcpy(&s, state.settings, sizeof s);

    check(terminated_within(s.ttf_font_path, sizeof s.ttf_font_path, kMaxFontPathLength),
          "the font path stays within its length");
    check(terminated_within(s.qirel_prefix_path, sizeof s.qirel_prefix_path, kMaxPrefixLength),
          "the prefix stays within its length");
    check(s.stream_id >= 0 && s.stream_id < kStreamCount, "the first stream is one of 0 to 7");

    // Nothing else of the settings changes.
    OverlaySettings others;
    memcpy(&others, &s, sizeof others);
    others.qz_adc_channel_num = fresh.qz_adc_channel_num;
    others.flag_linuxosd_same_fastosd = fresh.flag_linuxosd_same_fastosd;
    memcpy(others.ttf_font_path, fresh.ttf_font_path, sizeof others.ttf_font_path);
    memcpy(others.qirel_prefix_path, fresh.qirel_prefix_path, sizeof others.qirel_prefix_path);
    others.stream_id = fresh.stream_id;
    check(memcmp(&others, &fresh, sizeof others) == 0, "the options write only their own fields");

    if (state.result == 0) {
        std::string font_path = fresh.ttf_font_path;
        std::string prefix = fresh.qirel_prefix_path;
        bool autorun = false;
        for (const OptionSeen& o : options_seen(operands)) {
            check(o.letter != '?' && o.letter != ':', "an unknown option or a missing argument is refused");
            if (o.letter == 'l') font_path = o.argument;
            if (o.letter == 'p') prefix = o.argument;
            if (o.letter == 'r') autorun = true;
        }
        check(font_path == s.ttf_font_path, "the font path is the last -l");
        check(prefix == s.qirel_prefix_path, "the prefix is the last -p");
        check(state.autorun == autorun, "autorun is on when -r was given");
        check(s.qz_adc_channel_num >= 0 && s.qz_adc_channel_num <= 3, "an accepted adc channel is 0 to 3");
    }

    check(parse(operands) == state, "the same words parse alike from the start state");
    return 0;
}
