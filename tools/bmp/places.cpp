// SPDX-License-Identifier: MIT
#include "places.h"

#include <algorithm>
#include <climits>
#include <regex>
#include <vector>

#include "core/resolutions.h"
#include "core/stamp.h"
#include "overlay/fastosd/fastosd_layout.h"

// Each entry mirrors one row of kResolutions in table order, so a position in the returned vector
// is the same number resolution_index yields for that size.
std::vector<ArtSize> art_layout_sizes() {
    std::vector<ArtSize> sizes;
    for (const Resolution& r : kResolutions)
        sizes.push_back(ArtSize{static_cast<int>(r.width), static_cast<int>(r.height)});
    return sizes;
}

namespace {

// Logos up to this width get a black box only as wide as themselves.
constexpr int kNarrowLogoWidth = 200;

// Ties each item to its --item name, its message title and the bitmap slot whose place the layouts
// give.
struct ItemRow {
    ArtItem item;
    const char* name;
    const char* title;
    int slot;  // bitmap slot
};

const ItemRow kItems[] = {
    {ArtItem::kLogo, "logo", "the logo", kBmpLogo},
    {ArtItem::kBattery, "battery", "the battery icon", kBmpBattery},
    {ArtItem::kMoon, "moon", "the moon icon", kBmpMoon},
    {ArtItem::kUnitFahrenheit, "unit-f", "the Fahrenheit unit icon (temp_hum/02)", kBmpIcon02},
    {ArtItem::kUnitCelsius, "unit-c", "the Celsius unit icon (temp_hum/01)", kBmpIcon01},
};

// Linear search over kItems; an item not in the table gets the first row, the logo's.
const ItemRow& row_of(ArtItem item) {
    for (const ItemRow& r : kItems)
        if (r.item == item) return r;
    return kItems[0];
}

// Clears the two low bits, rounding down to a multiple of 4 as the driver does with an area's x
// and y: 13 becomes 12, 16 stays 16.
int aligned(int32_t v) { return v & ~3; }

// One mode's view of a resolution: where each bitmap item stands, the left
// edges of what stands on the bar, and the bar's bottom row.
struct ModeLayout {
    // item_x, item_y and shown are indexed by bitmap slot; coordinates are as the layout gives
    // them, before alignment.
    int32_t item_x[kBmpItemCount];
    int32_t item_y[kBmpItemCount];
    bool shown[kBmpItemCount];
    std::vector<int> bar_lefts;  // aligned x of the texts and icons on the bar
    int bar_start;               // aligned x of the bar's first item (boxes included)
    int bar_bottom;
    // The right limit of an item when nothing on the bar stands to its right.
    int frame_width;
};

// Fills the layout from fastosd_places, which returns false for a size without places. Every slot
// counts as shown here, including the two boxes.
bool default_mode(ArtSize stream, ModeLayout* m) {
    const int res_index = resolution_index(static_cast<uint32_t>(stream.width), static_cast<uint32_t>(stream.height));
    FastOsdPlaces p;
    if (!fastosd_places(res_index, &p)) return false;
    m->frame_width = static_cast<int>(p.width);
    // The bottom starts at 0 and the start at INT_MAX so that the first max and min take the real
    // values.
    m->bar_bottom = 0;
    m->bar_start = INT_MAX;
    for (int slot = 0; slot < kBmpItemCount; ++slot) {
        m->item_x[slot] = p.bitmaps[slot].x;
        m->item_y[slot] = p.bitmaps[slot].y;
        m->shown[slot] = true;
    }
    // Only the two background boxes fix the bar's bottom and first column: a box at y 1021 with
    // height 40 gives 1020 + 40 = 1060.
    for (int slot : {kBmpBox1, kBmpBox2}) {
        m->bar_bottom = std::max(m->bar_bottom, aligned(p.bitmaps[slot].y) + p.bitmaps[slot].h);
        m->bar_start = std::min(m->bar_start, aligned(p.bitmaps[slot].x));
    }
    // bar_lefts gets the texts and the four icons but not the boxes, so an icon's room ends at the
    // next text or icon; the boxes reach bar_start only through the loop above.
    for (const FastOsdPlace& t : p.texts) m->bar_lefts.push_back(aligned(t.x));
    for (int slot : {kBmpBattery, kBmpMoon, kBmpIcon02, kBmpIcon01}) m->bar_lefts.push_back(aligned(p.bitmaps[slot].x));
    for (int left : m->bar_lefts) m->bar_start = std::min(m->bar_start, left);
    return true;
}

// The FreeType mode draws the logo, the battery and the moon (and fails on
// the two boxes, which have no picture there); not the unit icons.
bool freetype_mode(ArtSize stream, ModeLayout* m) {
    const int res_index = resolution_index(static_cast<uint32_t>(stream.width), static_cast<uint32_t>(stream.height));
    // Checked here because the index goes straight into kResolutions.
    if (res_index < 0) return false;
    const FreeTypeLayout* l = &kResolutions[res_index].freetype;
    m->frame_width = static_cast<int>(kResolutions[res_index].width);
    m->bar_bottom = 0;
    m->bar_start = INT_MAX;
    // All slots start hidden and only the logo, battery and moon get coordinates, so the others'
    // item_x and item_y must not be read; art_room tests shown first.
    for (int slot = 0; slot < kBmpItemCount; ++slot) m->shown[slot] = false;
    const LayoutPoint* points[] = {&l->logo, &l->battery, &l->moon};
    const int slots[] = {kBmpLogo, kBmpBattery, kBmpMoon};
    for (int i = 0; i < 3; ++i) {
        m->item_x[slots[i]] = points[i]->x;
        m->item_y[slots[i]] = points[i]->y;
        m->shown[slots[i]] = true;
    }
    for (const LayoutTextBox& t : l->texts) {
        m->bar_lefts.push_back(aligned(t.x));
        // The bar's bottom is the lowest text row: its aligned y plus the common text height.
        m->bar_bottom = std::max(m->bar_bottom, aligned(t.y) + l->text_height);
    }
    // The logo is not a bar item, so its room ends at bar_start, the leftmost text or icon.
    m->bar_lefts.push_back(aligned(l->battery.x));
    m->bar_lefts.push_back(aligned(l->moon.x));
    for (int left : m->bar_lefts) m->bar_start = std::min(m->bar_start, left);
    return true;
}

// Width runs from the aligned x to the nearest bar left strictly to its right, else to the frame
// width. Height runs from the aligned y to the bar's bottom, and both are clamped at 0. For
// example, x 1602 → 1600 with the next left at 1680 gives 80; y 1030 → 1028 with the bottom at
// 1060 gives 32.
ArtSize room_in(const ModeLayout& m, int slot) {
    const int x = aligned(m.item_x[slot]);
    const int y = aligned(m.item_y[slot]);
    int right = m.frame_width;
    if (slot == kBmpLogo) {
        // The logo ends at the bar's first item wherever the logo's own x lies.
        right = m.bar_start;
    } else {
        // The strict > skips the icon's own entry in bar_lefts, which equals its aligned x.
        for (int left : m.bar_lefts)
            if (left > x) right = std::min(right, left);
    }
    return ArtSize{std::max(0, right - x), std::max(0, m.bar_bottom - y)};
}

}  // namespace

const char* art_item_name(ArtItem item) { return row_of(item).name; }

const char* art_item_title(ArtItem item) { return row_of(item).title; }

// Exact, case-sensitive comparison with the --item names.
bool art_item_from_name(const std::string& name, ArtItem* item) {
    for (const ItemRow& r : kItems) {
        if (name == r.name) {
            *item = r.item;
            return true;
        }
    }
    return false;
}

// Each pattern is tried and a later match overwrites an earlier one. The found flags and outputs
// are left untouched when nothing matches, so the caller must set them first.
void infer_from_path(const std::string& path, bool* item_found, ArtItem* item, bool* size_found, ArtSize* size) {
    static const struct {
        const char* pattern;
        ArtItem item;
    } kNames[] = {
        {"(^|/)osdlogo-8bit\\.bmp$", ArtItem::kLogo},
        {"(^|/)battery/ba[0-9]+-8bit\\.bmp$", ArtItem::kBattery},
        {"(^|/)moon/moon[0-9]+-8bit\\.bmp$", ArtItem::kMoon},
        {"(^|/)temp_hum/02-8bit\\.bmp$", ArtItem::kUnitFahrenheit},
        {"(^|/)temp_hum/01-8bit\\.bmp$", ArtItem::kUnitCelsius},
    };
    for (const auto& n : kNames) {
        if (std::regex_search(path, std::regex(n.pattern))) {
            *item = n.item;
            *item_found = true;
        }
    }
    std::smatch m;
    // Takes the first osd_res_8bit_W_H folder in the path. The trailing '/' means it must be a
    // folder above the file. At most five digits keeps std::stoi within int.
    if (std::regex_search(path, m, std::regex("(^|/)osd_res_8bit_([0-9]{1,5})_([0-9]{1,5})/"))) {
        *size = ArtSize{std::stoi(m[2].str()), std::stoi(m[3].str())};
        *size_found = true;
    }
}

// Both modes must have a layout for the size. The room is the smallest over the modes that show
// the item, so a unit icon gets only the default mode's room. *room is written only when some mode
// shows it.
bool art_room(ArtItem item, ArtSize stream, ArtSize* room) {
    const int slot = row_of(item).slot;
    ModeLayout modes[2];
    if (!default_mode(stream, &modes[0]) || !freetype_mode(stream, &modes[1])) return false;
    bool any = false;
    for (const ModeLayout& m : modes) {
        if (!m.shown[slot]) continue;
        const ArtSize r = room_in(m, slot);
        *room = any ? ArtSize{std::min(room->width, r.width), std::min(room->height, r.height)} : r;
        any = true;
    }
    return any;
}

ArtSize art_footprint(ArtItem item, ArtSize picture) {
    // Only the logo's footprint differs from its picture size.
    if (item != ArtItem::kLogo) return picture;
    ArtSize covered = picture;
    // A width of 200 stays as it is; 210 becomes (210 + 31) & ~31 = 224.
    if (covered.width > kNarrowLogoWidth) covered.width = (covered.width + 31) & ~31;
    // Rows are filled up to a multiple of 4: 61 becomes 64.
    covered.height = (covered.height + 3) & ~3;
    return covered;
}
