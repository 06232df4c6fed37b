// SPDX-License-Identifier: MIT
//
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

// What is at `root` now: kRootUnusable after a message on standard error.
enum RootState { kRootMissing, kRootEmpty, kRootNotEmpty, kRootUnusable };
int root_state(const std::string& root);

// Draws and renders the whole tree in memory with the font at `font_path`,
// then makes the folder `root` when it is missing (not its parent) and
// writes the tree under it, over any files of the same names. Returns 0,
// or -1 after a message on standard error; a font that cannot be used fails
// before anything is created.
int build_sim_root(const std::string& root, const std::string& font_path);
