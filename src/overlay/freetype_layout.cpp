// SPDX-License-Identifier: MIT

#include "overlay/freetype_layout.h"

#include <cstring>

#include "core/bounded_text.h"
#include "core/settings.h"

namespace {

// Looked up by exact width and height; each row gives in order the font size, the text box height,
// the five text boxes {x, y, w}, the digit step, the minus shift, then the logo, battery, moon,
// icon02 and icon01 points.
const ResolutionLayout kLayouts[] = {
    {2496, 1872, 38, 48,
     {{1248, 1824, 110}, {1824, 1824, 64}, {1918, 1824, 64}, {2048, 1824, 192}, {2320, 1824, 160}},
     16, 8, {20, 1744}, {1618, 1824}, {1742, 1824}, {1860, 1824}, {1954, 1824}},
    {1920, 1080, 32, 48,
     {{960, 1032, 96}, {1416, 1032, 64}, {1498, 1032, 64}, {1576, 1032, 192}, {1760, 1032, 160}},
     16, 8, {4, 976}, {1244, 1032}, {1340, 1036}, {1448, 1036}, {1530, 1036}},
    {1280, 720, 20, 24,
     {{640, 696, 96}, {944, 696, 64}, {992, 696, 64}, {1060, 696, 108}, {1184, 696, 80}},
     12, 6, {4, 652}, {830, 696}, {900, 696}, {962, 696}, {1012, 696}},
    {848, 480, 16, 24,
     {{420, 456, 96}, {618, 458, 64}, {658, 458, 64}, {695, 458, 90}, {787, 458, 56}},
     12, 6, {4, 432}, {532, 458}, {570, 458}, {635, 458}, {675, 458}},
};

// A reading is right-aligned on its base: each character short of two moves
// it right by one digit step, and a minus sign by the minus shift as well.
int32_t reading_x(const char* text, int32_t base, const ResolutionLayout& l) {
    // strnlen stops at the field's size, so a text that fills the field without a terminator
    // counts as that many characters.
    const int32_t length = static_cast<int32_t>(strnlen(text, sizeof(TextItem::text)));
    // With the 1920x1080 row (step 16, shift 8), "7" lands at base + 16, "-5" at base + 8 and
    // "100" at base - 16.
    return base + (text[0] == '-' ? l.minus_shift : 0) + (2 - length) * l.digit_step;
}

void place(BmpItem& item, LayoutPoint p) {
    item.x = p.x;
    item.y = p.y;
}

}  // namespace

// The result points into the static table and stays valid for the whole process; any other size,
// even one matching only the width, gives null.
const ResolutionLayout* freetype_layout_for(uint32_t width, uint32_t height) {
    for (const ResolutionLayout& l : kLayouts)
        if (l.width == width && l.height == height) return &l;
    return nullptr;
}

void apply_freetype_text_sizes(const ResolutionLayout& layout) {
    // Every slot gets the same font size and box height; only the width comes from the slot's own
    // box.
    for (int slot = 0; slot < kTextItemCount; slot++) {
        TextItem& item = g_settings.text_items[slot];
        item.font_size = layout.font_size;
        item.h = layout.text_height;
        item.w = layout.texts[slot].w;
    }
}

void apply_freetype_positions(const ResolutionLayout& layout) {
    OverlaySettings& s = g_settings;
    for (int slot = 0; slot < kTextItemCount; slot++) {
        TextItem& item = s.text_items[slot];
        const LayoutTextBox& box = layout.texts[slot];
        const bool reading = slot == kTextFahrenheit || slot == kTextCelsius;
        // Reads the item's current text, so a text refreshed after this call leaves the reading's
        // place stale.
        item.x = reading ? reading_x(item.text, box.x, layout) : box.x;
        item.y = box.y;
    }
    // Only the logo and the two unit icons get paths here; the battery and moon items are only
    // moved.
    join_field(s.bmp_items[kBmpLogo].path, {s.resource_dir, "/osdlogo-8bit.bmp"});
    join_field(s.bmp_items[kBmpIcon02].path, {s.resource_dir, "/temp_hum/02-8bit.bmp"});
    join_field(s.bmp_items[kBmpIcon01].path, {s.resource_dir, "/temp_hum/01-8bit.bmp"});
    place(s.bmp_items[kBmpLogo], layout.logo);
    place(s.bmp_items[kBmpBattery], layout.battery);
    place(s.bmp_items[kBmpMoon], layout.moon);
    place(s.bmp_items[kBmpIcon02], layout.icon02);
    place(s.bmp_items[kBmpIcon01], layout.icon01);
}
