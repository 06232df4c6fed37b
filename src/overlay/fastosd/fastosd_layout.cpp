// SPDX-License-Identifier: MIT

#include "overlay/fastosd/fastosd_layout.h"

#include <cstdio>
#include <cstring>

#include "core/bounded_text.h"
#include "core/settings.h"
#include "core/stamp_config.h"

namespace {

struct Point {
    int32_t x, y;
};

struct Box {
    int32_t x, y, w, h;
};

struct FastOsdLayout {
    uint32_t width, height;
    Point camera_id;
    int32_t fahrenheit_x, fahrenheit_minus_x, fahrenheit_y;
    int32_t celsius_x, celsius_minus_x, celsius_y;
    int32_t digit_step;
    Point date, time, logo;
    Box box1, box2;
    Point battery, moon, icon02, icon01;
};

// Indexed by resolution index.
const FastOsdLayout kLayouts[] = {
    {1920, 1080, {960, 1032}, 1416, 1424, 1032, 1496, 1504, 1032, 16, {1576, 1032}, {1760, 1032}, {0, 976},
     {384, 1032, 768, 48}, {1152, 1032, 768, 48}, {1244, 1032}, {1340, 1036}, {1448, 1036}, {1530, 1036}},
    {1280, 720, {640, 696}, 932, 938, 696, 988, 994, 696, 12, {1060, 696}, {1184, 696}, {0, 652},
     {256, 696, 512, 24}, {768, 696, 512, 24}, {830, 696}, {900, 696}, {958, 696}, {1012, 696}},
    {848, 480, {420, 456}, 606, 612, 458, 652, 658, 458, 12, {695, 458}, {780, 458}, {0, 436},
     {168, 456, 320, 24}, {488, 456, 360, 24}, {532, 458}, {570, 458}, {630, 458}, {675, 458}},
    {2496, 1872, {1248, 1824}, 1808, 1816, 1824, 1902, 1910, 1824, 16, {2048, 1824}, {2304, 1824}, {0, 1744},
     {480, 1824, 1008, 48}, {1488, 1824, 1008, 48}, {1618, 1824}, {1742, 1824}, {1854, 1824}, {1954, 1824}},
};

void place(TextItem& item, Point p) {
    item.x = p.x;
    item.y = p.y;
}

void place(BmpItem& item, Point p) {
    item.x = p.x;
    item.y = p.y;
}

// A reading is right-aligned on its base: x = base + (2 - length) * step,
// from the minus-sign base when it begins with "-".
int32_t reading_x(const char* text, int32_t base, int32_t minus_base, int32_t step) {
    int32_t length = static_cast<int32_t>(strlen(text));
    return (text[0] == '-' ? minus_base : base) + (2 - length) * step;
}

// The 12-hour time ("09:00:03 PM") is three glyphs longer: by resolution
// index, how far everything right of the camera id moves left so that the
// time ends inside the frame. The battery keeps clear of the camera id and
// inside the right background box.
const int32_t kTwelveHourShift[] = {48, 36, 36, 48};

void make_room_for_twelve_hours(int res_index) {
    const int32_t shift = kTwelveHourShift[res_index];
    for (int slot : {kTextFahrenheit, kTextCelsius, kTextDate, kTextTime}) g_settings.text_items[slot].x -= shift;
    for (int slot : {kBmpBattery, kBmpMoon, kBmpIcon02, kBmpIcon01}) g_settings.bmp_items[slot].x -= shift;
}

void set_box(BmpItem& item, const Box& box) {
    item.header.bmp_width = box.w;
    item.header.bmp_height = box.h;
    item.x = box.x;
    item.y = box.y;
}

}  // namespace

int resolution_index(uint32_t width, uint32_t height) {
    for (int i = 0; i < static_cast<int>(sizeof kLayouts / sizeof kLayouts[0]); i++)
        if (kLayouts[i].width == width && kLayouts[i].height == height) return i;
    return -1;
}

void apply_fastosd_layout(int res_index) {
    const FastOsdLayout& l = kLayouts[res_index];
    OverlaySettings& s = g_settings;
    TextItem* t = s.text_items;
    BmpItem* b = s.bmp_items;

    place(t[kTextCameraId], l.camera_id);
    t[kTextFahrenheit].x = reading_x(t[kTextFahrenheit].text, l.fahrenheit_x, l.fahrenheit_minus_x, l.digit_step);
    t[kTextFahrenheit].y = l.fahrenheit_y;
    t[kTextCelsius].x = reading_x(t[kTextCelsius].text, l.celsius_x, l.celsius_minus_x, l.digit_step);
    t[kTextCelsius].y = l.celsius_y;
    place(t[kTextDate], l.date);
    place(t[kTextTime], l.time);
    t[kTextCameraId].show = s.camera_id_on_osd;
    for (int i = kTextFahrenheit; i <= kTextTime; i++) t[i].show = 1;

    place(b[kBmpLogo], l.logo);
    set_box(b[kBmpBox1], l.box1);
    set_box(b[kBmpBox2], l.box2);
    place(b[kBmpBattery], l.battery);
    place(b[kBmpMoon], l.moon);
    place(b[kBmpIcon02], l.icon02);
    place(b[kBmpIcon01], l.icon01);
    join_field(b[kBmpLogo].path, {s.resource_dir, "/osdlogo-8bit.bmp"});
    join_field(b[kBmpIcon02].path, {s.resource_dir, "/temp_hum/02-8bit.bmp"});
    join_field(b[kBmpIcon01].path, {s.resource_dir, "/temp_hum/01-8bit.bmp"});
    if (g_stamp_config.twelve_hour) make_room_for_twelve_hours(res_index);
}

bool fastosd_places(int res_index, FastOsdPlaces* places) {
    static_assert(sizeof places->texts / sizeof places->texts[0] == kTextItemCount, "one place per text slot");
    static_assert(sizeof places->bitmaps / sizeof places->bitmaps[0] == kBmpItemCount, "one place per bitmap slot");
    if (res_index < 0 || res_index >= static_cast<int>(sizeof kLayouts / sizeof kLayouts[0])) return false;
    const FastOsdLayout& l = kLayouts[res_index];
    auto at = [](Point p) { return FastOsdPlace{p.x, p.y, 0, 0}; };
    auto box = [](const Box& b) { return FastOsdPlace{b.x, b.y, b.w, b.h}; };
    FastOsdPlaces p{};
    p.width = l.width;
    p.height = l.height;
    p.texts[kTextCameraId] = at(l.camera_id);
    p.texts[kTextFahrenheit] = FastOsdPlace{l.fahrenheit_x, l.fahrenheit_y, 0, 0};
    p.texts[kTextCelsius] = FastOsdPlace{l.celsius_x, l.celsius_y, 0, 0};
    p.texts[kTextDate] = at(l.date);
    p.texts[kTextTime] = at(l.time);
    p.bitmaps[kBmpLogo] = at(l.logo);
    p.bitmaps[kBmpBox1] = box(l.box1);
    p.bitmaps[kBmpBox2] = box(l.box2);
    p.bitmaps[kBmpBattery] = at(l.battery);
    p.bitmaps[kBmpMoon] = at(l.moon);
    p.bitmaps[kBmpIcon02] = at(l.icon02);
    p.bitmaps[kBmpIcon01] = at(l.icon01);
    *places = p;
    return true;
}
