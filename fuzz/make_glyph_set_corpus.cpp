// SPDX-License-Identifier: MIT
//
// Writes the glyph-set fuzz target's seed corpus into the folder given: the
// daemon's texts at each resolution, each way a text is refused or clipped,
// and one set for each way the loader refuses one, so that the fuzzer
// starts from every branch.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glyph_set_fuzz_input.h"
#include "overlay/fastosd/glyph_sets.h"
#include "seed_folder.h"

namespace {

struct Glyph {
    uint8_t code;
    uint32_t width;
    uint32_t height;
};

// Glyph bytes that differ from glyph to glyph and from place to place, so
// that a byte copied from the wrong row or column shows.
GlyphSetImage glyph_set(const std::vector<Glyph>& glyphs) {
    GlyphSetImage set;
    for (const Glyph& g : glyphs) {
        std::vector<uint8_t> pixels(static_cast<size_t>(g.width) * g.height);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(g.code + i * 7);
        append_glyph(&set, g.code, g.width, g.height, pixels.data());
    }
    pad_glyph_index(&set);
    return set;
}

// The characters of the daemon's texts, `width` x `height` each, "W" twice
// as wide.
std::vector<Glyph> daemon_glyphs(uint32_t width, uint32_t height) {
    std::vector<Glyph> glyphs;
    for (char c : std::string("0123456789/:- .CAMWFN")) {
        glyphs.push_back({static_cast<uint8_t>(c), c == 'W' ? 2 * width : width, height});
    }
    return glyphs;
}

GlyphFuzzInput text(int res_index, const std::vector<Glyph>& glyphs, const std::string& chars) {
    const GlyphSetImage set = glyph_set(glyphs);
    GlyphFuzzInput in;
    in.res_index = static_cast<uint8_t>(res_index);
    in.index = set.index;
    in.memory = set.memory;
    in.text = chars;
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    const char* named = seed_folder(argc, argv);
    if (named == nullptr) return 2;
    const std::string folder = named;
    const std::vector<Glyph> small = daemon_glyphs(8, 12);
    Seed<GlyphFuzzInput> seeds[] = {
        {"date_res0", text(0, daemon_glyphs(12, 16), "12/13/2024")},
        {"time_res1", text(1, small, "18:06:33")},
        {"camera_res2", text(2, daemon_glyphs(6, 8), "CAM01")},
        {"wide_res3", text(3, small, "W:0/W")},
        {"one_past_memory", text(3, {{'0', 8, 12}, {'1', 8, 12}}, "01")},
        {"hidden", text(1, small, "12:00")},
        {"empty_text", text(1, small, "")},
        {"missing_char", text(1, small, "12?4")},
        {"over_room", text(0, daemon_glyphs(16, 32), std::string(254, '8'))},
        {"room_cut", text(1, small, "18:06:33")},
        {"right_edge", text(1, small, "2024/01/01")},
        {"left_of_stream", text(1, small, "-5")},
        {"first_entry_wins", text(1, {{'5', 8, 12}, {'5', 4, 4}, {'6', 8, 12}}, "565")},
        {"zero_width_cell", text(1, {{' ', 0, 12}, {'1', 8, 12}, {'W', 16, 12}}, "1 W1")},
        {"zero_height_cell", text(2, {{' ', 8, 0}, {'1', 8, 12}}, "1 1")},
        {"last_slot_end", text(0, small, "12/13")},
        {"short_index", text(1, small, "1")},
        {"entry_past_memory", text(1, small, "1")},
        {"empty_memory", text(1, small, "1")},
        {"empty_index", text(1, small, "1")},
        {"code_above_255", text(1, small, "1")},
    };
    auto find = [&](const char* name) -> GlyphFuzzInput& { return seed_named(seeds, name); };
    find("hidden").flags = GlyphFuzzInput::kHidden;
    find("room_cut").room_cut_steps = 254;
    GlyphFuzzInput& edge = find("right_edge");
    edge.x = 1900;
    edge.background = 0;
    find("left_of_stream").x = -8;
    find("last_slot_end").stream = 5;
    find("last_slot_end").area = 11;
    find("last_slot_end").start_steps = 250;
    find("short_index").index.resize(kGlyphIndexMinBytes - 1);
    find("entry_past_memory").memory.pop_back();
    find("empty_memory").memory.clear();
    find("empty_index").index.clear();
    // An entry whose code is no byte is never found.
    find("code_above_255").index[kGlyphIndexEntrySize + 1] = 1;
    if (!save_seeds(folder, seeds, [](const GlyphFuzzInput& in) { return in.encode(); })) return 1;
    return 0;
}
