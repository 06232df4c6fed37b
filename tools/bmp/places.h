// SPDX-License-Identifier: MIT
//
// The room the daemon's layouts give each picture of the resource tree, so
// that artwork too large for it is caught on the build machine rather than
// on screen.
//
// The driver starts every area at an x and a y rounded down to a multiple
// of 4, and the items of the bottom bar stand side by side. So:
// - an icon (battery, moon, unit icon) has the columns from its own x to the
//   x of the next item to its right on the bar (a text, the temperature
//   readings at their place for two characters, or an icon), and the rows
//   from its y down to the bar's bottom;
// - the logo has the columns from its x to the first item of the bar (the
//   left background box in the same-as-fast-OSD mode, the camera id in the FreeType
//   mode), and the rows from its y down to the bar's bottom.
// Both modes show the same files, so where the same-as-fast-OSD mode (-f 1) and the
// FreeType mode (-f 0) place an item differently, the smaller room counts.
// The unit icons appear in the same-as-fast-OSD mode only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ArtItem { kLogo, kBattery, kMoon, kUnitFahrenheit, kUnitCelsius };

struct ArtSize {
    int width;
    int height;
};

// The stream sizes the daemon has layouts for, in the order of its
// resolution index.
std::vector<ArtSize> art_layout_sizes();

// The item's name as --item takes it ("logo", "battery", "moon", "unit-f",
// "unit-c"), and the reverse; false for an unknown name.
const char* art_item_name(ArtItem item);
bool art_item_from_name(const std::string& name, ArtItem* item);

// What the item is called in a message ("the moon icon").
const char* art_item_title(ArtItem item);

// Infers from a path inside a resource tree (".../osd_res_8bit_1920_1080/
// moon/moon07-8bit.bmp") what the picture is for: the item from the file's
// name and folder, the stream size from the osd_res_8bit_W_H folder.
// Each is set only when found; returns nothing.
void infer_from_path(const std::string& path, bool* item_found, ArtItem* item, bool* size_found, ArtSize* size);

// The room of `item` in streams of `stream` size. Returns false for a size
// without a layout.
bool art_room(ArtItem item, ArtSize stream, ArtSize* room);

// The columns and rows a picture of `picture` size (as written, its width
// a multiple of 4) covers on screen as `item`: its own size, except that a
// logo wider than 200 pixels is shown on a black box as wide as the next
// multiple of 32, and the logo's rows are filled to the next multiple of 4.
ArtSize art_footprint(ArtItem item, ArtSize picture);
