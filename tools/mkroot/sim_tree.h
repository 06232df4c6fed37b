// Lays out a complete simulated camera under a folder: the driver file, the
// device-tree properties, the sensor files and the whole resource tree with
// pictures, glyph sets and the TrueType font.
#pragma once

#include <string>

// The font copied into the tree when none is named: the first that exists
// (DejaVu Sans Condensed from fonts-dejavu-extra, then DejaVu Sans and DejaVu
// Sans Mono from fonts-dejavu-core).
constexpr int kDefaultFontCount = 3;
extern const char* const kDefaultFonts[kDefaultFontCount];

// Writes the tree under `root` using the font at `font_path`. Returns 0, or
// -1 after a message on standard error.
int build_sim_root(const std::string& root, const std::string& font_path);
