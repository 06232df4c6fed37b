// SPDX-License-Identifier: MIT
//
// Writes the command-line fuzz target's seed corpus into the folder given:
// the daemon's usual command lines, every option in its short, long and
// abbreviated forms, and one command line for each way of being refused.
// Each seed is the words after the program name, NUL-separated.
#include <cstdio>
#include <string>
#include <vector>
#include "seed_folder.h"

namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out.push_back('\0');
        out += words[i];
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* named = seed_folder(argc, argv);
    if (named == nullptr) return 2;
    const std::string folder = named;
    const std::string font_127(127, 'f');
    const std::string prefix_39 = "/" + std::string(38, 'p');
    const Seed<std::vector<std::string>> seeds[] = {
        {"none", {}},
        {"init_script", {"-r", "1", "-s", "0,1", "-f", "1"}},
        {"all_short", {"-r", "1", "-l", "/etc/init.d/Qirel_Res/ttf/vector.ttf", "-p", "/etc/init.d/", "-s", "0,1,2",
                       "-c", "3", "-f", "0"}},
        {"all_long", {"--autorun=1", "--ttf_font_path=/fonts/a.ttf", "--qirel_prefix_path", "/opt/q",
                      "--auto_stream_id=2,3", "--qz_adc_ch_num=0", "--same_fastosd=1"}},
        {"abbreviated", {"--auto=1", "--ttf=/f.ttf", "--q=/q", "--same=1", "--qz=1"}},
        {"attached", {"-s0,7", "-c1", "-f257", "-l/f.ttf", "-p/p", "-rr"}},
        {"clustered", {"-rs", "4", "-rc2"}},
        {"operands_between", {"start", "-s", "1", "--", "-c", "9"}},
        {"font_127", {"-l", font_127}},
        {"font_128", {"-l", font_127 + "f"}},
        {"prefix_39", {"-p", prefix_39}},
        {"prefix_40", {"-p", prefix_39 + "p"}},
        {"eight_streams", {"-s", "0,1,2,3,4,5,6,7"}},
        {"nine_streams", {"-s", "0,1,2,3,4,5,6,7,0"}},
        {"empty_pieces", {"-s", ",,3,,"}},
        {"only_commas", {"-s", ","}},
        {"stream_8", {"-s", "8"}},
        {"stream_negative", {"-s", "-1"}},
        {"stream_blank", {"-s", " "}},
        {"stream_word", {"-s", "x,2"}},
        {"adc_4", {"-c", "4"}},
        {"adc_negative", {"-c", "-1"}},
        {"adc_word", {"-c", "two"}},
        {"unknown_short", {"-x"}},
        {"unknown_long", {"--verbose"}},
        {"ambiguous_long", {"--a=1"}},
        {"missing_argument", {"-s"}},
        {"missing_long_argument", {"--ttf_font_path"}},
        {"set_then_refused", {"-l", "/ok.ttf", "-p", "/ok", "-c", "7"}},
    };
    if (!save_seeds(folder, seeds, joined)) return 1;
    return 0;
}
