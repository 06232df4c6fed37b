// SPDX-License-Identifier: MIT
//
// Small resource trees for the same-as-fast-OSD tests: glyph sets whose
// glyph bytes equal their character code (so a test sees which glyph landed
// where) and plain BMP icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "overlay/fastosd/glyph_sets.h"
#include "support/sim_root.h"

struct TestGlyph {
    uint8_t code;
    uint32_t width;
    uint32_t height;
};

// A glyph set whose glyph bytes equal their character code, its index padded
// to 67 entries with copies of the first (the cell).
GlyphSetImage test_glyph_set(const std::vector<TestGlyph>& glyphs);

// Writes the glyph set of file number `file_number` under
// <root>/etc/init.d/Qirel_Res/ttf/. The first glyph is the cell. The index
// is padded to 67 entries with copies of the first entry.
void write_test_glyph_set(const TempSimRoot& root, int file_number, const std::vector<TestGlyph>& glyphs);

// The usual set: the digits, "/", ":", "-", " ", "W" and the upper-case
// letters, all `cell_width` x `cell_height`.
std::vector<TestGlyph> standard_test_glyphs(uint32_t cell_width, uint32_t cell_height);

// Writes a width x height BMP whose pixels are all `index` (palette entry
// `index` is white, 255 black) at a path of the simulated camera.
void write_test_bmp(const TempSimRoot& root, const std::string& path, int width, int height, uint8_t index);

// The boot loader's properties of a camera that stays in auto mode and
// shows CAM01 with battery icon 3, plus /etc/inittab (the boot-time file
// system).
void write_test_camera_properties(const TempSimRoot& root);

// Logo, battery, moon and unit icons of one resolution folder under the
// default prefix (e.g. "osd_res_8bit_1920_1080"). Variant 0: a 180 x 100
// logo of pixel value 1, 64 x 40 batteries of 2, 40 x 40 moons of 3 and 32 x
// 40 unit icons of 4 and 5. Any other variant v tells its folder apart: the
// logo is (180 - 40 v) x (100 - 20 v), the pixel values are 10 v higher, and
// moon NN has the pixel value test_moon_value(v, NN) and 36 rows when NN is
// odd.
void write_test_icons(const TempSimRoot& root, const std::string& folder, int variant = 0);

// The pixel value of moon icon `number` of a variant: 3 for variant 0, else
// 100 + 40 (v - 1) + number.
uint8_t test_moon_value(int variant, int number);

// Writes moon icon `number` of a folder as write_test_icons does.
void write_test_moon(const TempSimRoot& root, const std::string& folder, int variant, int number);

// A whole camera: the properties above, the driver file with `driver_lines`,
// the sensor reading 2400 (71 and 21 degrees), both large glyph sets, 1080p
// and 720p pictures that differ (variants 1 and 2) and DejaVu Sans as the
// FreeType mode's font.
void write_test_camera(const TempSimRoot& root, const std::vector<std::string>& driver_lines);
