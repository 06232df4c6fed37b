// SPDX-License-Identifier: MIT

#include "overlay/freetype/freetype_layout.h"

#include <cstring>

#include "core/bounded_text.h"
#include "core/settings.h"
#include "core/stamp_config.h"

namespace {

const ResolutionLayout kLayouts[] = {
    {2496, 1872, 38, 48,
     {{1248, 1824, 110}, {1824, 1824, 64}, {1918, 1824, 64}, {2048, 1824, 192}, {2320, 1824, 160}},
     {20, 1744}, {1618, 1824}, {1742, 1824}, {1860, 1824}, {1954, 1824},
     {{1792, 1824, 128}, {1920, 1824, 128}}, true, 352, {32, false, 2240, 256}},
    {1920, 1080, 32, 48,
     {{960, 1032, 96}, {1416, 1032, 64}, {1498, 1032, 64}, {1576, 1032, 192}, {1760, 1032, 160}},
     {4, 976}, {1244, 1032}, {1340, 1036}, {1448, 1036}, {1530, 1036},
     {{1384, 1032, 96}, {1480, 1032, 96}}, true, 256, {72, false, 1696, 224}},
    {1280, 720, 20, 24,
     {{640, 696, 96}, {944, 696, 64}, {992, 696, 64}, {1060, 696, 108}, {1184, 696, 80}},
     {4, 652}, {830, 696}, {900, 696}, {962, 696}, {1012, 696},
     {{928, 696, 64}, {992, 696, 64}}, true, 160, {36, false, 1152, 128}},
    {848, 480, 16, 24,
     {{420, 456, 96}, {618, 458, 64}, {658, 458, 64}, {695, 458, 90}, {787, 458, 56}},
     {4, 432}, {532, 458}, {570, 458}, {635, 458}, {675, 458},
     {{592, 458, 64}, {656, 458, 32}}, false, 96, {72, true, 720, 128}},
};

void make_room_for_twelve_hours(const ResolutionLayout::TwelveHour& room) {
    OverlaySettings& s = g_settings;
    for (int slot : {kTextFahrenheit, kTextCelsius, kTextDate}) s.text_items[slot].x -= room.shift;
    if (room.shift_camera_id) s.text_items[kTextCameraId].x -= room.shift;
    for (int slot : {kBmpBattery, kBmpMoon}) s.bmp_items[slot].x -= room.shift;
    s.text_items[kTextTime].x = room.time_x;
    // A camera name's wide box keeps clear of the battery that moved over.
    TextItem& name = s.text_items[kTextCameraId];
    const int32_t free = (s.bmp_items[kBmpBattery].x & ~3) - (name.x & ~3);
    if (((name.w + 31) & ~31) > free) name.w = free & ~31;
}

// Whether the last layout applied has room for the degree sign.
bool units_with_degree_sign = true;

// The box of a reading with its unit: the Celsius reading takes the first
// box when it is the only one shown.
const LayoutTextBox& unit_box(int slot, const ResolutionLayout& l) {
    if (slot == kTextCelsius && text_slot_shown(kTextFahrenheit)) return l.unit_readings[1];
    return l.unit_readings[0];
}

void place(BmpItem& item, LayoutPoint p) {
    item.x = p.x;
    item.y = p.y;
}

}  // namespace

const wchar_t* freetype_reading_unit(const TextItem* item) {
    if (item == &g_settings.text_items[kTextFahrenheit]) return units_with_degree_sign ? L"\u00B0F" : L"F";
    if (item == &g_settings.text_items[kTextCelsius]) return units_with_degree_sign ? L"\u00B0C" : L"C";
    return nullptr;
}

const ResolutionLayout* freetype_layout_for(uint32_t width, uint32_t height) {
    for (const ResolutionLayout& l : kLayouts)
        if (l.width == width && l.height == height) return &l;
    return nullptr;
}

void apply_freetype_text_sizes(const ResolutionLayout& layout) {
    // The configured pixel sizes are kept in the order of kLayouts.
    const uint8_t configured = g_stamp_config.pixel_size[&layout - kLayouts];
    for (int slot = 0; slot < kTextItemCount; slot++) {
        TextItem& item = g_settings.text_items[slot];
        item.font_size = configured != 0 ? configured : layout.font_size;
        item.h = layout.text_height;
        const bool reading = slot == kTextFahrenheit || slot == kTextCelsius;
        item.w = reading ? unit_box(slot, layout).w : layout.texts[slot].w;
    }
    if (g_stamp_config.twelve_hour) g_settings.text_items[kTextTime].w = layout.twelve_hour.time_w;
    // A name of the integrator's choice is usually longer than the boot
    // loader's id: it may take the room up to the battery.
    if (g_stamp_config.name_set) g_settings.text_items[kTextCameraId].w = layout.name_w;
}

void apply_freetype_positions(const ResolutionLayout& layout) {
    OverlaySettings& s = g_settings;
    for (int slot = 0; slot < kTextItemCount; slot++) {
        TextItem& item = s.text_items[slot];
        const bool reading = slot == kTextFahrenheit || slot == kTextCelsius;
        const LayoutTextBox& box = reading ? unit_box(slot, layout) : layout.texts[slot];
        item.x = box.x;
        item.y = box.y;
    }
    units_with_degree_sign = layout.degree_sign;
    join_field(s.bmp_items[kBmpLogo].path, {s.resource_dir, "/osdlogo-8bit.bmp"});
    join_field(s.bmp_items[kBmpIcon02].path, {s.resource_dir, "/temp_hum/02-8bit.bmp"});
    join_field(s.bmp_items[kBmpIcon01].path, {s.resource_dir, "/temp_hum/01-8bit.bmp"});
    place(s.bmp_items[kBmpLogo], layout.logo);
    place(s.bmp_items[kBmpBattery], layout.battery);
    place(s.bmp_items[kBmpMoon], layout.moon);
    place(s.bmp_items[kBmpIcon02], layout.icon02);
    place(s.bmp_items[kBmpIcon01], layout.icon01);
    if (g_stamp_config.twelve_hour) make_room_for_twelve_hours(layout.twelve_hour);
}
