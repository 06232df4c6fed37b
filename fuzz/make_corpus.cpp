// SPDX-License-Identifier: MIT
//
// Writes the BMP loader's seed corpus into the folder given: pictures the
// loader accepts and one file for each way of being refused, so that the
// fuzzer starts from every branch.
#include <cstdio>
#include <string>

#include "overlay/bmp_fixture.h"
#include "seed_folder.h"

namespace {

// Every seed starts from this picture and is then altered field by field in main.
BmpFixture picture(int32_t width, int32_t height) {
    BmpFixture bmp;
    bmp.width = width;
    bmp.height = height;
    // Palette entry i gets i, i*7 cut to a byte and 255-i. For example, entry 40 gets 40, then 24
    // (280 mod 256), then 215.
    for (int i = 0; i < 256; ++i) bmp.set_entry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i));
    bmp.fill_pattern();
    return bmp;
}

}  // namespace

int main(int argc, char** argv) {
    const char* named = seed_folder(argc, argv);
    if (named == nullptr) return 2;
    const std::string folder = named;
    Seed<BmpFixture> seeds[] = {
        {"valid_4x2.bmp", picture(4, 2)},
        {"valid_40x30.bmp", picture(40, 30)},
        {"valid_8x3_odd.bmp", picture(8, 3)},
        {"valid_1100x1.bmp", picture(1100, 1)},
        {"long_declared.bmp", picture(40, 30)},
        {"padded_30_wide.bmp", picture(30, 4)},
        {"not_bmp.bmp", picture(4, 2)},
        {"bits_4.bmp", picture(4, 2)},
        {"bits_24.bmp", picture(4, 2)},
        {"wide_1028x2.bmp", picture(4, 2)},
        {"zero_width.bmp", picture(4, 2)},
        {"negative_height.bmp", picture(4, 2)},
        {"huge.bmp", picture(4, 2)},
        {"rows_cut.bmp", picture(40, 30)},
        {"header_cut.bmp", picture(4, 2)},
    };
    // The edits below reach seeds by their place in the array, so reordering or inserting seeds
    // means renumbering them.
    seeds[4].in.declared_size_delta = 2;
    seeds[5].in.width = 30;
    seeds[5].in.row_padding = 2;
    seeds[6].in.signature[0] = 'P';
    seeds[7].in.bit_count = 4;
    seeds[8].in.bit_count = 24;
    seeds[9].in.width = 1028;
    seeds[10].in.width = 0;
    seeds[11].in.height = -2;
    // Declares a 1024 by 0x200000 picture but keeps only its first 1200 bytes.
    seeds[12].in.width = 1024;
    seeds[12].in.height = 0x200000;
    seeds[12].in.truncate_to = 1200;
    // Cuts the 40x30 picture to 1678 bytes and lowers its declared file size by 600.
    seeds[13].in.truncate_to = 1678;
    seeds[13].in.declared_size_delta = -600;
    seeds[14].in.truncate_to = 30;
    if (!save_seeds(folder, seeds, [](const BmpFixture& bmp) { return bmp.bytes(); })) return 1;
    // The empty file is written directly, since it comes from no fixture.
    if (!save_seed(folder, "empty.bmp", "")) return 1;
    return 0;
}
