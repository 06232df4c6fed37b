#include "support/fastosd_resources.h"

#include <algorithm>

#include "overlay/bmp_writer.h"

namespace {

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

void write_test_glyph_set(const TempSimRoot& root, int file_number, const std::vector<TestGlyph>& glyphs) {
    std::string index, memory;
    std::vector<TestGlyph> entries = glyphs;
    while (entries.size() < 67) entries.push_back(glyphs.front());
    uint32_t offset = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        const TestGlyph& g = entries[i];
        put32(index, g.code);
        put32(index, i < glyphs.size() ? offset : 0);
        put32(index, g.width);
        put32(index, g.height);
        if (i < glyphs.size()) {
            memory.append(static_cast<size_t>(g.width) * g.height, static_cast<char>(g.code));
            offset += g.width * g.height;
        }
    }
    const std::string dir = "etc/init.d/Qirel_Res/ttf/" + std::to_string(file_number);
    root.write_file(dir + "_f_i.bin", index);
    root.write_file(dir + "_f_m.bin", memory);
}

std::vector<TestGlyph> standard_test_glyphs(uint32_t cell_width, uint32_t cell_height) {
    std::vector<TestGlyph> glyphs;
    const std::string codes = "0123456789/:- W.ABCDEFGHIJKLMNOPQRSTUVXYZ";
    for (char c : codes) glyphs.push_back({static_cast<uint8_t>(c), cell_width, cell_height});
    // "W" takes two cells.
    for (TestGlyph& g : glyphs)
        if (g.code == 'W') g.width = 2 * cell_width;
    return glyphs;
}

void write_test_bmp(const TempSimRoot& root, const std::string& path, int width, int height, uint8_t index) {
    uint8_t palette[1024] = {};
    for (int i = 0; i < 255; i++) {
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = 255;
    }
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height, index);
    root.write_file(path, "");  // creates the folders
    write_bmp8(root.host_path(path).c_str(), width, height, palette, rows.data());
}

void write_test_icons(const TempSimRoot& root, const std::string& folder) {
    const std::string dir = "etc/init.d/Qirel_Res/" + folder + "/";
    write_test_bmp(root, dir + "osdlogo-8bit.bmp", 180, 100, 1);
    for (int i = 0; i <= 5; i++) {
        char name[32];
        snprintf(name, sizeof name, "battery/ba%02d-8bit.bmp", i);
        write_test_bmp(root, dir + name, 64, 40, 2);
    }
    for (int i = 0; i <= 29; i++) {
        char name[32];
        snprintf(name, sizeof name, "moon/moon%02d-8bit.bmp", i);
        write_test_bmp(root, dir + name, 40, 40, 3);
    }
    write_test_bmp(root, dir + "temp_hum/02-8bit.bmp", 32, 40, 4);
    write_test_bmp(root, dir + "temp_hum/01-8bit.bmp", 32, 40, 5);
}

void write_test_camera_properties(const TempSimRoot& root) {
    root.write_file("etc/inittab", "");
    root.write_file("proc/device-tree/kx_boot_mode", "0");
    root.write_file("proc/device-tree/kx_time_zone", "8");
    root.write_file("proc/device-tree/kx_camera_bat_index", "3");
    root.write_file("proc/device-tree/kx_camraidstr", "CAM01");
}
