// SPDX-License-Identifier: MIT

#include "overlay/fastosd/fastosd_layout.h"

#include <cstring>

#include "core/bounded_text.h"
#include "core/resolutions.h"

namespace {

// A reading is right-aligned on its base: x = base + (2 - length) * step,
// from the minus-sign base when it begins with "-".
int32_t reading_x(const char* text, int32_t base, int32_t minus_base, int32_t step) {
    int32_t length = static_cast<int32_t>(strlen(text));
    return (text[0] == '-' ? minus_base : base) + (2 - length) * step;
}

void set_text(TextView& t, const char* text, int32_t x, int32_t y, bool show, bool shown) {
    copy_field(t.text, text);
    t.unit = nullptr;
    t.x = x;
    t.y = y;
    // The boxes and font sizes are the FreeType mode's.
    t.w = 0;
    t.h = 0;
    t.font_size = 0;
    t.show = show;
    t.shown = shown;
}

void set_picture(PictureView& p, int32_t x, int32_t y, BmpKind kind, bool shown) {
    p.x = x;
    p.y = y;
    p.w = 0;
    p.h = 0;
    p.kind = kind;
    p.shown = shown;
}

void set_box(PictureView& p, const LayoutBox& box) {
    p.path[0] = '\0';
    p.x = box.x;
    p.y = box.y;
    p.w = box.w;
    p.h = box.h;
    p.kind = kBmpOwnPalette;
    p.shown = true;
}

}  // namespace

void fastosd_view(const Stamp& stamp, int res_index, const char* resource_dir, const ShownStatus& status,
                  StreamView* view) {
    const FastOsdLayout& l = kResolutions[res_index].fastosd;
    const StampConfig& c = stamp.config;
    TextView* t = view->texts;
    PictureView* p = view->pictures;

    set_text(t[kTextCameraId], status.camera_id, l.camera_id.x, l.camera_id.y, stamp.camera_id_on_osd != 0,
             text_shown(c, kTextCameraId));
    const char* f = status.sensors.fahrenheit;
    const char* celsius = status.sensors.celsius;
    set_text(t[kTextFahrenheit], f, reading_x(f, l.fahrenheit_x, l.fahrenheit_minus_x, l.digit_step), l.fahrenheit_y,
             true, text_shown(c, kTextFahrenheit));
    set_text(t[kTextCelsius], celsius, reading_x(celsius, l.celsius_x, l.celsius_minus_x, l.digit_step), l.celsius_y,
             true, text_shown(c, kTextCelsius));
    set_text(t[kTextDate], status.time.date, l.date.x, l.date.y, true, text_shown(c, kTextDate));
    set_text(t[kTextTime], status.time.time, l.time.x, l.time.y, true, text_shown(c, kTextTime));

    set_picture(p[kBmpLogo], l.logo.x, l.logo.y, kBmpOwnPalette, picture_shown(c, kBmpLogo));
    set_box(p[kBmpBox1], l.box1);
    set_box(p[kBmpBox2], l.box2);
    set_picture(p[kBmpBattery], l.battery.x, l.battery.y, kBmpOwnPalette, picture_shown(c, kBmpBattery));
    // A clock that cannot be right has no moon.
    set_picture(p[kBmpMoon], l.moon.x, l.moon.y, kBmpOwnPalette,
                picture_shown(c, kBmpMoon) && status.time.moon_icon >= 0);
    set_picture(p[kBmpIcon02], l.icon02.x, l.icon02.y, kBmpSilhouetteFahrenheit, picture_shown(c, kBmpIcon02));
    set_picture(p[kBmpIcon01], l.icon01.x, l.icon01.y, kBmpSilhouetteCelsius, picture_shown(c, kBmpIcon01));
    // A resource folder too long for the field leaves a cut path, which the
    // bitmap insertion reports when it cannot open it. The battery's number
    // is used as given: one without an icon names a missing file.
    join_field(p[kBmpLogo].path, {resource_dir, "/osdlogo-8bit.bmp"});
    join_field(p[kBmpBattery].path, {resource_dir, "/battery/ba",
                                     padded_decimal(static_cast<int>(status.sensors.battery_icon), 2).text,
                                     "-8bit.bmp"});
    join_field(p[kBmpMoon].path, {resource_dir, "/moon/moon", padded_decimal(status.time.moon_icon, 2).text,
                                  "-8bit.bmp"});
    join_field(p[kBmpIcon02].path, {resource_dir, "/temp_hum/02-8bit.bmp"});
    join_field(p[kBmpIcon01].path, {resource_dir, "/temp_hum/01-8bit.bmp"});

    if (c.twelve_hour) {
        // The battery keeps clear of the camera id and inside the right
        // background box.
        for (int slot : {kTextFahrenheit, kTextCelsius, kTextDate, kTextTime}) t[slot].x -= l.twelve_hour_shift;
        for (int slot : {kBmpBattery, kBmpMoon, kBmpIcon02, kBmpIcon01}) p[slot].x -= l.twelve_hour_shift;
    }

    // The integrator's lines, at the places the FreeType mode gives them:
    // drawn only where an item's area is free (overlay/fastosd/fastosd_lines.h).
    const FreeTypeLayout& lines = kResolutions[res_index].freetype;
    for (int i = 0; i < kTextLineCount; i++) {
        const char* text = status.lines[i] != nullptr ? status.lines[i] : "";
        set_text(view->lines[i], text, lines.lines[i].x, lines.lines[i].y, true, text[0] != '\0');
    }
}

bool fastosd_places(int res_index, FastOsdPlaces* places) {
    if (res_index < 0 || res_index >= kResolutionCount) return false;
    const Resolution& r = kResolutions[res_index];
    const FastOsdLayout& l = r.fastosd;
    auto at = [](LayoutPoint p) { return FastOsdPlace{p.x, p.y, 0, 0}; };
    auto box = [](const LayoutBox& b) { return FastOsdPlace{b.x, b.y, b.w, b.h}; };
    FastOsdPlaces p{};
    p.width = r.width;
    p.height = r.height;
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
