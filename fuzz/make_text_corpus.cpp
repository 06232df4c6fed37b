// SPDX-License-Identifier: MIT
//
// Writes the text-to-bitmap fuzz target's seed corpus into the folder given:
// the daemon's own use (date and time at common sizes) and one input for
// each effect, clipping case and refusal, so that the fuzzer starts from
// every branch.
#include <cstdio>
#include <string>

#include "text2bitmap_fuzz_input.h"
#include "seed_folder.h"

namespace {

// Derives the other fields from the pixel size. At 32 px, height_delta is 16 and pitch_code is 32
// * 4 + 64 = 192. At 255 they are 127 and 1084, which still fit int8_t and uint16_t. At 0 they are
// 0 and 64.
TextFuzzInput text(uint8_t pixel_size, const char* ascii) {
    TextFuzzInput in;
    in.size_code = TextFuzzInput::size_code_for(pixel_size);
    in.height_delta = static_cast<int8_t>(pixel_size / 2);
    in.pitch_code = static_cast<uint16_t>(pixel_size * 4 + 64);
    // Stops at kMaxCodes, so longer text is cut short. The unsigned char cast keeps bytes above
    // 127 from becoming negative codes.
    for (const char* c = ascii; *c != '\0' && in.codes.size() < TextFuzzInput::kMaxCodes; ++c) {
        in.codes.push_back(static_cast<unsigned char>(*c));
    }
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    const char* named = seed_folder(argc, argv);
    if (named == nullptr) return 2;
    const std::string folder = named;
    // The array is not const because the seeds are adjusted in place below, by name, after the
    // list is built.
    Seed<TextFuzzInput> seeds[] = {
        {"date_32", text(32, "12/13/")},
        {"time_20", text(20, "18:06:")},
        {"outline_2", text(32, "Hg7")},
        {"outline_64", text(24, "W")},
        {"bold", text(32, "ob")},
        {"italic", text(32, "lf")},
        {"back_slant", text(28, "Ag")},
        {"monochrome", text(32, "Mono")},
        {"exact_height", text(32, "gjy")},
        {"too_low_block", text(32, "A")},
        {"narrow_pitch", text(32, "WWW")},
        {"pen_left", text(32, "AB")},
        {"pen_past_pitch", text(32, "AB")},
        {"negative_pitch", text(32, "A")},
        {"above_one_em", text(32, "A")},
        {"missing_glyph", text(32, "A")},
        {"other_font", text(32, "i1l")},
        {"restart", text(16, "xyz")},
        {"aligned_mask", text(32, "Hi")},
        {"mask_spacing_too_wide", text(32, "ABCDEF")},
        {"mask_aligned_too_wide", text(32, "WWWWWW")},
        {"outline_too_strong", text(255, "A")},
        {"bold_too_strong", text(32, "A")},
        {"size_0", text(0, "A")},
        {"size_255", text(255, "@")},
        {"space", text(32, " ")},
    };
    // A misspelt name makes seed_named print "no seed" and exit with status 1.
    auto at = [&](const char* name) -> TextFuzzInput& { return seed_named(seeds, name); };
    auto strength = TextFuzzInput::strength_code_for;
    at("outline_2").outline_code = strength(2);
    at("outline_64").outline_code = strength(64);
    // The comma operator sets two fields of the same seed in one statement.
    at("bold").bold_vertical_code = strength(3), at("bold").bold_horizontal_code = strength(5);
    at("italic").italic = 20;
    at("back_slant").italic = -15, at("back_slant").outline_code = strength(2);
    at("monochrome").flags = TextFuzzInput::kMonochrome, at("monochrome").outline_code = strength(4);
    at("exact_height").height_delta = 0;
    at("too_low_block").height_delta = -1;
    // A pitch_code of 104, against the 192 that text() gives at 32 px.
    at("narrow_pitch").pitch_code = 64 + 40;
    at("pen_left").x_offset = -9;
    at("pen_past_pitch").x_offset = 200;
    // The only pitch_code below 64, which is the least text() can produce.
    at("negative_pitch").pitch_code = 20;
    // These replace the ASCII codes that text() put in.
    at("above_one_em").codes = {0x1D7, 0xC5};
    at("missing_glyph").codes = {0x10FFFD, 0x4E2D};
    at("other_font").flags = TextFuzzInput::kOtherFont;
    at("restart").flags = TextFuzzInput::kRestart, at("restart").pixel_seed = 0;
    at("aligned_mask").flags = TextFuzzInput::kAlignedMask, at("aligned_mask").align_log2 = 0x24;
    at("aligned_mask").spacing_code = 3;
    at("mask_spacing_too_wide").spacing_code = 0x8000 + 80;  // 20560 columns
    at("mask_aligned_too_wide").flags = TextFuzzInput::kAlignedMask, at("mask_aligned_too_wide").align_log2 = 0x27;  // 128 by 4
    at("mask_aligned_too_wide").spacing_code = 0x8000 + 51;  // 13107 columns
    at("outline_too_strong").outline_code = strength(65);
    at("bold_too_strong").bold_horizontal_code = strength(-68);
    // Pairs the smallest size with a strong outline.
    at("size_0").outline_code = strength(67);
    // Each seed is written as the bytes its encode() returns.
    if (!save_seeds(folder, seeds, [](const TextFuzzInput& in) { return in.encode(); })) return 1;
    return 0;
}
