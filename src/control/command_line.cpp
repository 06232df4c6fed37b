// SPDX-License-Identifier: MIT

#include "control/command_line.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

namespace {

// The file --check-config or --print-config named, and the folder of --root.
char named_config_path[256];
char named_root[256];

struct OptionRow {
    const char* long_name;
    int short_letter;
    int has_arg;
    const char* arg_name;
    const char* help;
};

// The order is also the order of the usage lines.
const OptionRow kOptions[] = {
    {"autorun", 'r', required_argument, "", "\tauto update string overlay and bmp"},
    {"ttf_font_path", 'l', required_argument, "", "set ttf font path"},
    {"qirel_prefix_path", 'p', required_argument, "", "qirel resource prefix path"},
    {"auto_stream_id", 's', required_argument, "", "auto overlay strem id split by ',' eg -s 0,1"},
    {"qz_adc_ch_num", 'c', required_argument, "", "qz_adc_data_channel_num default:2"},
    {"same_fastosd", 'f', required_argument, "", "linux osd same as fastosd"},
};

// Reports an argument too long for the fields it is copied into.
bool refuse_long_argument(const char* option, const char* arg, size_t limit) {
    if (strlen(arg) <= limit) return false;
    printf("Argument of %s is too long: at most %zu characters\n", option, limit);
    return true;
}

// The stream option: comma-separated stream numbers, empty pieces skipped as
// strtok does. The numbers are kept in the order given (a later -s starts
// the list afresh) and every stream ever named stays selected.
int parse_stream_list(const char* arg, int32_t (&stream_list)[kMaxStreamPieces], Stamp* stamp) {
    std::string copy(arg);
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= copy.size()) {
        size_t comma = copy.find(',', start);
        if (comma == std::string::npos) comma = copy.size();
        if (comma > start) pieces.push_back(copy.substr(start, comma - start));
        start = comma + 1;
    }
    // stream_list has eight entries; a longer list would be written past it.
    if (pieces.size() > static_cast<size_t>(kMaxStreamPieces)) {
        printf("Too many streams in -s %s: at most %d\n", arg, kMaxStreamPieces);
        return -1;
    }
    int count = 0;
    for (const std::string& piece : pieces) {
        if (sscanf(piece.c_str(), "%d", &stream_list[count]) == EOF) {
            printf("Parse multi steam error, shuold be like -s 0,1\n");
            return -1;
        }
        count++;
    }
    printf("auto ovlery for stream_id:");
    for (int i = 0; i < count; i++) {
        const int32_t stream = stream_list[i];
        printf("%d ", stream);
        if (static_cast<uint32_t>(stream) > 7) {
            printf("stream_id wrong %d \n", stream);
            return -1;
        }
        stamp->streams[stream] = true;
    }
    printf("\n");
    stamp->first_stream = stream_list[0];
    return 0;
}

}  // namespace

const char kCommandLineShortOptions[] = "rl:p:s:c:f:q";

const struct option kCommandLineLongOptions[] = {
    {"autorun", required_argument, nullptr, 'r'},
    {"ttf_font_path", required_argument, nullptr, 'l'},
    {"qirel_prefix_path", required_argument, nullptr, 'p'},
    {"auto_stream_id", required_argument, nullptr, 's'},
    {"qz_adc_ch_num", required_argument, nullptr, 'c'},
    {"same_fastosd", required_argument, nullptr, 'f'},
    {"quiet", no_argument, nullptr, 'q'},
    {"config", required_argument, nullptr, kConfigOption},
    {"check-config", required_argument, nullptr, kCheckConfigOption},
    {"print-config", optional_argument, nullptr, kPrintConfigOption},
    {"root", required_argument, nullptr, kRootOption},
    {nullptr, 0, nullptr, 0},
};

int parse_command_line(int argc, char** argv, Stamp* stamp) {
    opterr = 0;  // every message comes from here
    optind = 0;  // full reinitialisation, so the parser can run more than once
    // The numbers of the last -s, in order; a piece without a number keeps
    // what the one before left there (zero at first).
    int32_t stream_list[kMaxStreamPieces] = {};
    // The -f number as given; a later -f without a number keeps it.
    int32_t same_fastosd = 1;
    for (;;) {
        int letter = getopt_long(argc, argv, kCommandLineShortOptions, kCommandLineLongOptions, nullptr);
        if (letter == -1) return 0;
        switch (letter) {
        case 'c':
            sscanf(optarg, "%d", &stamp->adc_channel);
            if (static_cast<uint32_t>(stamp->adc_channel) > 3) {
                printf("Invalid adc channel num, adc channel should be 0~3\n");
                return -1;
            }
            printf("qz_adc_channel_num:%d\n", stamp->adc_channel);
            break;
        case 'f': {
            // Only the low byte decides: 0 is the FreeType mode.
            sscanf(optarg, "%d", &same_fastosd);
            const uint8_t low_byte = static_cast<uint8_t>(same_fastosd);
            stamp->mode = low_byte == 0 ? ComposeMode::kFreeType : ComposeMode::kSameAsFastOsd;
            printf("flag_linuxosd_same_fastosd:%d\n", low_byte);
            break;
        }
        case 'l':
            if (refuse_long_argument("-l", optarg, kMaxFontPathLength)) return -1;
            memset(stamp->font_path, 0, sizeof stamp->font_path);
            snprintf(stamp->font_path, sizeof stamp->font_path, "%s", optarg);
            printf("ttf_font_path:%s\n", stamp->font_path);
            break;
        case 'p':
            if (refuse_long_argument("-p", optarg, kMaxPrefixLength)) return -1;
            snprintf(stamp->prefix, sizeof stamp->prefix, "%s", optarg);
            printf("qirel_prefix_path:%s\n", stamp->prefix);
            break;
        case 'r':
            stamp->autorun = true;
            break;
        case 'q':
            stamp->quiet = true;
            break;
        case 's':
            if (parse_stream_list(optarg, stream_list, stamp) < 0) return -1;
            break;
        case kConfigOption:
            if (refuse_long_argument("--config", optarg, sizeof stamp->config_path - 1)) return -1;
            snprintf(stamp->config_path, sizeof stamp->config_path, "%s", optarg);
            break;
        case kCheckConfigOption:
        case kPrintConfigOption:
        case kRootOption:
            break;  // taken by information_requested before
        default:
            printf("unknown option found: %c\n", letter);
            return -1;
        }
    }
}

namespace {

void print_option_line(const OptionRow& row) {
    // Long-only rows carry numbers past 255, which isalpha must not see.
    if (row.short_letter < 256 && isalpha(row.short_letter)) printf("-%c ", row.short_letter);
    else printf("   ");
    printf("--%s", row.long_name);
    if (row.arg_name[0] != '\0') printf(row.has_arg == optional_argument ? " [%s]" : " %s", row.arg_name);
    printf("\t%s\n", row.help);
}

// --help and --version: long forms only, so that no short letter of the
// boot scripts changes meaning. Their rows follow the usage text's rows.
constexpr int kHelpRequest = 256;
constexpr int kVersionRequest = 257;
const OptionRow kInformationOptions[] = {
    {"help", kHelpRequest, no_argument, "", "print this text and exit"},
    {"version", kVersionRequest, no_argument, "", "print the version and exit"},
};

// The configuration file's options appear in the help text only: the usage
// text stays as it was.
const OptionRow kConfigRows[] = {
    {"quiet", 'q', no_argument, "", "quiet log: leave out the lines of a pass that changed nothing"},
    {"config", kConfigOption, required_argument, "FILE", "read this configuration file instead of /etc/stampel.conf"},
    {"check-config", kCheckConfigOption, required_argument, "FILE",
     "check a configuration file, say what is wrong and exit (0: no problems); never opens the driver"},
    {"print-config", kPrintConfigOption, optional_argument, "FILE",
     "print the configuration in force (of FILE, or the one the daemon reads) as a configuration file and exit"},
    {"root", kRootOption, required_argument, "DIR",
     "with --check-config or --print-config: read the camera's files under DIR; the check then also reads the "
     "glyph sets and lays every text out"},
};

}  // namespace

void print_usage() {
    printf("stampel usage:\n");
    for (const OptionRow& row : kOptions) print_option_line(row);
    printf("\n");
}

void print_help() {
    printf("stampel usage:\n");
    for (const OptionRow& row : kOptions) print_option_line(row);
    for (const OptionRow& row : kConfigRows) print_option_line(row);
    for (const OptionRow& row : kInformationOptions) print_option_line(row);
    printf("\n");
}

namespace {

// Says why a configuration request cannot be answered.
InformationRequest usage_error(const char* why) {
    fprintf(stderr, "stampel: %s\nusage: stampel --check-config FILE [--root DIR] [options]\n"
                    "       stampel --print-config [FILE] [--root DIR] [options]\n", why);
    return InformationRequest::kUsageError;
}

}  // namespace

InformationRequest information_requested(int argc, char** argv) {
    // The daemon's own options with the two more, so that words are read as
    // the parser reads them: in "--autorun --help" the second word is the
    // ignored argument of --autorun, and in "-p --help" the prefix.
    std::vector<struct option> table;
    for (const struct option* o = kCommandLineLongOptions; o->name != nullptr; ++o) table.push_back(*o);
    for (const OptionRow& row : kInformationOptions)
        table.push_back({row.long_name, row.has_arg, nullptr, row.short_letter});
    table.push_back({nullptr, 0, nullptr, 0});
    InformationRequest request = InformationRequest::kNone;
    named_config_path[0] = '\0';
    named_root[0] = '\0';
    bool config_named = false;
    bool root_named = false;
    opterr = 0;
    optind = 0;
    for (;;) {
        const int letter = getopt_long(argc, argv, kCommandLineShortOptions, table.data(), nullptr);
        if (letter == -1) break;
        // --root counts wherever it stands; of the requests the first given wins.
        if (letter == kRootOption) {
            snprintf(named_root, sizeof named_root, "%s", optarg);
            root_named = true;
            continue;
        }
        // A --check-config at the end of the line has no FILE; one followed
        // by an option would take the option as its FILE.
        if (letter == '?' && optopt == kCheckConfigOption && request == InformationRequest::kNone) {
            optind = 0;
            return usage_error("--check-config needs a FILE");
        }
        if (request != InformationRequest::kNone) continue;
        if (letter == kHelpRequest) request = InformationRequest::kHelp;
        if (letter == kVersionRequest) request = InformationRequest::kVersion;
        if (letter == kCheckConfigOption) {
            if (optarg[0] == '-' || optarg[0] == '\0') {
                optind = 0;
                return usage_error("--check-config needs a FILE");
            }
            request = InformationRequest::kCheckConfig;
        }
        if (letter == kPrintConfigOption) {
            request = InformationRequest::kPrintConfig;
            // The FILE may follow as the next word: --print-config FILE.
            const char* file = optarg;
            if (file == nullptr && optind < argc && argv[optind][0] != '-') file = argv[optind];
            if (file != nullptr) optarg = const_cast<char*>(file);
        }
        if (request == InformationRequest::kCheckConfig || request == InformationRequest::kPrintConfig) {
            config_named = optarg != nullptr;
            if (config_named) snprintf(named_config_path, sizeof named_config_path, "%s", optarg);
        }
    }
    optind = 0;  // the real parse starts afresh
    if (root_named && named_root[0] == '\0') return usage_error("--root needs a DIR");
    if (root_named && request != InformationRequest::kCheckConfig && request != InformationRequest::kPrintConfig &&
        request != InformationRequest::kHelp && request != InformationRequest::kVersion)
        return usage_error("--root goes with --check-config or --print-config");
    if (!config_named) named_config_path[0] = '\0';
    return request;
}

const char* config_file_named() { return named_config_path[0] != '\0' ? named_config_path : nullptr; }

const char* file_root_named() { return named_root[0] != '\0' ? named_root : nullptr; }
