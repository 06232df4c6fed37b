// SPDX-License-Identifier: MIT

#include "support/fastosd_resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "bmp_writer.h"
#include "overlay/fastosd/glyph_sets.h"

// Each glyph's pixels all hold its code, and their count is taken in size_t. Glyphs go in the
// vector's order, so the first one passed becomes the first entry.
GlyphSetImage test_glyph_set(const std::vector<TestGlyph>& glyphs) {
    GlyphSetImage set;
    for (const TestGlyph& g : glyphs) {
        const std::vector<uint8_t> pixels(static_cast<size_t>(g.width) * g.height, g.code);
        append_glyph(&set, g.code, g.width, g.height, pixels.data());
    }
    pad_glyph_index(&set);
    return set;
}

void write_test_glyph_set(const TempSimRoot& root, int file_number, const std::vector<TestGlyph>& glyphs) {
    const GlyphSetImage set = test_glyph_set(glyphs);
    // File number 3, for example, gives ttf/3_f_i.bin for the index and ttf/3_f_m.bin for the
    // glyph memory.
    const std::string dir = "etc/init.d/Qirel_Res/ttf/" + std::to_string(file_number);
    root.write_file(dir + "_f_i.bin", std::string(set.index.begin(), set.index.end()));
    root.write_file(dir + "_f_m.bin", std::string(set.memory.begin(), set.memory.end()));
}

std::vector<TestGlyph> standard_test_glyphs(uint32_t cell_width, uint32_t cell_height) {
    std::vector<TestGlyph> glyphs;
    // There are 41 codes with '0' first. '.' is in the set too, and the letter run skips W, which
    // appears once, after the space.
    const std::string codes = "0123456789/:- W.ABCDEFGHIJKLMNOPQRSTUVXYZ";
    for (char c : codes) glyphs.push_back({static_cast<uint8_t>(c), cell_width, cell_height});
    // "W" takes two cells.
    for (TestGlyph& g : glyphs)
        if (g.code == 'W') g.width = 2 * cell_width;
    return glyphs;
}

void write_test_bmp(const TempSimRoot& root, const std::string& path, int width, int height, uint8_t index) {
    // There are 256 four-byte entries. Entries 0 to 254 get 255 in their first three bytes, white,
    // and entry 255 stays zero, black.
    uint8_t palette[1024] = {};
    for (int i = 0; i < 255; i++) {
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = 255;
    }
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height, index);
    // Writing an empty file creates the parent folders, which write_bmp8 then fills through the
    // host path.
    root.write_file(path, "");  // creates the folders
    write_bmp8(root.host_path(path).c_str(), width, height, palette, rows.data());
}

uint8_t test_moon_value(int variant, int number) {
    // The 40-step spacing keeps each variant's 30 moons apart: variant 1 gives 100 to 129 and
    // variant 2 gives 140 to 169.
    return static_cast<uint8_t>(variant == 0 ? 3 : 100 + 40 * (variant - 1) + number);
}

void write_test_moon(const TempSimRoot& root, const std::string& folder, int variant, int number) {
    char name[32];
    // Number 7 gives moon/moon07-8bit.bmp, which is 40 x 36 for a nonzero variant because 7 is
    // odd.
    snprintf(name, sizeof name, "moon/moon%02d-8bit.bmp", number);
    write_test_bmp(root, "etc/init.d/Qirel_Res/" + folder + "/" + name, 40, variant == 0 || number % 2 == 0 ? 40 : 36,
                   test_moon_value(variant, number));
}

void write_test_icons(const TempSimRoot& root, const std::string& folder, int variant) {
    const std::string dir = "etc/init.d/Qirel_Res/" + folder + "/";
    // Variant 1 gives a 140 x 80 logo of 11, batteries of 12 and unit icons of 14 and 15. Variant
    // 2 gives a 100 x 60 logo and values 21, 22, 24 and 25.
    const int mark = 10 * variant;
    write_test_bmp(root, dir + "osdlogo-8bit.bmp", 180 - 40 * variant, 100 - 20 * variant,
                   static_cast<uint8_t>(1 + mark));
    for (int i = 0; i <= 5; i++) {
        char name[32];
        snprintf(name, sizeof name, "battery/ba%02d-8bit.bmp", i);
        write_test_bmp(root, dir + name, 64, 40, static_cast<uint8_t>(2 + mark));
    }
    // Thirty moons, 00 to 29, follow the six batteries ba00 to ba05.
    for (int i = 0; i <= 29; i++) write_test_moon(root, folder, variant, i);
    write_test_bmp(root, dir + "temp_hum/02-8bit.bmp", 32, 40, static_cast<uint8_t>(4 + mark));
    write_test_bmp(root, dir + "temp_hum/01-8bit.bmp", 32, 40, static_cast<uint8_t>(5 + mark));
}

void write_test_camera_properties(const TempSimRoot& root) {
    root.write_file("etc/inittab", "");
    root.write_file("proc/device-tree/kx_boot_mode", "0");
    root.write_file("proc/device-tree/kx_time_zone", "8");
    root.write_file("proc/device-tree/kx_camera_bat_index", "3");
    root.write_file("proc/device-tree/kx_camraidstr", "CAM01");
}

void write_test_camera(const TempSimRoot& root, const std::vector<std::string>& driver_lines) {
    write_test_camera_properties(root);
    root.write_file("dev/iav", driver_config(driver_lines));
    root.write_file("sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw", "2400");
    // Set 3 gets 16 x 48 cells and set 2 gets 12 x 24. The 1080p folder takes variant 1 and the
    // 720p folder takes variant 2, so their pictures differ.
    write_test_glyph_set(root, 3, standard_test_glyphs(16, 48));
    write_test_glyph_set(root, 2, standard_test_glyphs(12, 24));
    write_test_icons(root, "osd_res_8bit_1920_1080", 1);
    write_test_icons(root, "osd_res_8bit_1280_720", 2);
    // The font is copied from the host. Where that file is missing, vector.ttf ends up empty.
    std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::stringstream bytes;
    bytes << font.rdbuf();
    root.write_file("etc/init.d/Qirel_Res/ttf/vector.ttf", bytes.str());
}
