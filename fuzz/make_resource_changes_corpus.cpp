// SPDX-License-Identifier: MIT
//
// Writes the seed corpus of the resource-change fuzz target: for each mode,
// passes around one change of each kind and its repair.
#include <string>
#include <vector>

#include "seed_folder.h"

namespace {

// Operations of the target: 0 picture, 1 glyph file, 2 font, 3 clock, 4 stream, 5 pass.
constexpr char kPass = 5;

std::string seed(bool freetype, unsigned char buffer, const std::vector<std::string>& steps) {
    std::string bytes;
    bytes += static_cast<char>(freetype ? 1 : 0);
    bytes += static_cast<char>(buffer);
    bytes += kPass;
    for (const std::string& step : steps) {
        bytes += step;
        bytes += kPass;
        bytes += kPass;
    }
    return bytes;
}

std::string op(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const char* folder = seed_folder(argc, argv);
    if (folder == nullptr) return 2;
    bool ok = true;
    for (int freetype = 0; freetype <= 1; ++freetype) {
        const std::string mode = freetype ? "freetype-" : "fastosd-";
        const struct {
            const char* name;
            std::vector<std::string> steps;
        } seeds[] = {
            {"logo-gone-and-back", {op({0, 0, 0, 0, 0}), op({0, 0, 0, 1, 0})}},
            {"logo-cut", {op({0, 1, 0, 2, 100}), op({0, 1, 0, 1, 0})}},
            {"icon-replaced", {op({0, 0, 2, 4, 0}), op({0, 0, 2, 1, 0})}},
            {"glyph-memory-cut", {op({1, 1, 2, 40}), op({1, 1, 1, 0})}},
            {"glyph-index-byte", {op({1, 0, 3, 9, 0x40}), op({1, 0, 1, 0})}},
            {"font-gone-and-back", {op({2, 0, 0}), op({2, 1, 0})}},
            {"font-replaced", {op({2, 4, 0}), op({2, 1, 0})}},
            {"clock-back-and-ahead", {op({3, 0xFF, 0}), op({3, 2, 30})}},
            {"stream-unsupported", {op({4, 1, 1 | (4 << 3)}), op({4, 1, 1 | (0 << 3)})}},
            // A pushed value (op 6: key, action, length): good, cut, good,
            // too large, a folder, removed.
            {"values", {op({6, 0, 1}), op({6, 0, 2, 1}), op({6, 1, 1}), op({6, 2, 3}), op({6, 0, 4}),
                        op({6, 1, 0})}},
            {"stream-down-and-sizes", {op({4, 0, 0}), op({4, 0, 1 | (2 << 3)}), op({4, 0, 1 | (3 << 3)}),
                                       op({4, 0, 1 | (1 << 3)})}},
        };
        for (const auto& s : seeds) ok &= save_seed(folder, mode + s.name, seed(freetype == 1, 0, s.steps));
        ok &= save_seed(folder, mode + "small-buffer", seed(freetype == 1, 250, {op({0, 0, 0, 4, 0})}));
    }
    return ok ? 0 : 1;
}
