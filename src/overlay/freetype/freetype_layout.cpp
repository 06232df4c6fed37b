// SPDX-License-Identifier: MIT

#include "overlay/freetype/freetype_layout.h"

#include "core/bounded_text.h"
#include "core/resolutions.h"

namespace {

// The units drawn after the readings' numbers, in UTF-8.
constexpr char kFahrenheitUnit[] = "\xC2\xB0" "F";
constexpr char kCelsiusUnit[] = "\xC2\xB0" "C";

// The box of a reading with its unit: the Celsius reading takes the first
// box when it is the only one shown.
const LayoutTextBox& unit_box(int slot, const FreeTypeLayout& l, const StampConfig& c) {
    if (slot == kTextCelsius && text_shown(c, kTextFahrenheit)) return l.unit_readings[1];
    return l.unit_readings[0];
}

void place_picture(PictureView& p, LayoutPoint at, BmpKind kind, bool shown) {
    p.x = at.x;
    p.y = at.y;
    p.w = 0;
    p.h = 0;
    p.kind = kind;
    p.shown = shown;
}

// The 12-hour clock's longer time takes a wider box at the right edge; the
// items left of it move over, and a camera name's wide box keeps clear of
// the battery that moved over.
void make_room_for_twelve_hours(const FreeTypeLayout::TwelveHour& room, StreamView* view) {
    TextView* t = view->texts;
    PictureView* p = view->pictures;
    for (int slot : {kTextFahrenheit, kTextCelsius, kTextDate}) t[slot].x -= room.shift;
    if (room.shift_camera_id) t[kTextCameraId].x -= room.shift;
    for (int slot : {kBmpBattery, kBmpMoon}) p[slot].x -= room.shift;
    t[kTextTime].x = room.time_x;
    TextView& name = t[kTextCameraId];
    const int32_t free = (p[kBmpBattery].x & ~3) - (name.x & ~3);
    if (((name.w + 31) & ~31) > free) name.w = free & ~31;
}

// A text in its box, one text line high, at the stream's text size.
void place_text(TextView* t, const char* text, const LayoutTextBox& box, const FreeTypeLayout& l,
                uint8_t configured) {
    copy_field(t->text, text);
    t->unit = nullptr;
    t->x = box.x;
    t->y = box.y;
    t->w = box.w;
    t->h = l.text_height;
    t->font_size = configured != 0 ? configured : l.font_size;
    t->show = true;
}

}  // namespace

void freetype_view(const Stamp& stamp, int res_index, const char* resource_dir, const ShownStatus& status,
                   StreamView* view) {
    const FreeTypeLayout& l = kResolutions[res_index].freetype;
    const StampConfig& c = stamp.config;
    const uint8_t configured = c.pixel_size[res_index];
    const char* texts[kTextItemCount] = {status.camera_id, status.sensors.fahrenheit, status.sensors.celsius,
                                         status.time.date, status.time.time};
    for (int slot = 0; slot < kTextItemCount; slot++) {
        TextView& t = view->texts[slot];
        const bool reading = slot == kTextFahrenheit || slot == kTextCelsius;
        const LayoutTextBox& box = reading ? unit_box(slot, l, c) : l.texts[slot];
        // Every text is drawn in the FreeType mode, the camera id too.
        place_text(&t, texts[slot], box, l, configured);
        t.shown = text_shown(c, slot);
    }
    // The readings carry their units; the smallest layout has no room for
    // the degree sign.
    view->texts[kTextFahrenheit].unit = l.degree_sign ? kFahrenheitUnit : kFahrenheitUnit + 2;
    view->texts[kTextCelsius].unit = l.degree_sign ? kCelsiusUnit : kCelsiusUnit + 2;
    if (c.twelve_hour) view->texts[kTextTime].w = l.twelve_hour.time_w;
    // A name of the integrator's choice is usually longer than the boot
    // loader's id: it may take the room up to the battery.
    if (status.camera_named) view->texts[kTextCameraId].w = l.name_w;

    PictureView* p = view->pictures;
    place_picture(p[kBmpLogo], l.logo, kBmpOwnPalette, picture_shown(c, kBmpLogo));
    // The background boxes belong to the same-as-fast-OSD layout: here they
    // have no picture, and the readings carry their units.
    for (int slot : {kBmpBox1, kBmpBox2}) {
        p[slot].path[0] = '\0';
        place_picture(p[slot], LayoutPoint{0, 0}, kBmpOwnPalette, false);
    }
    place_picture(p[kBmpBattery], l.battery, kBmpOwnPalette, picture_shown(c, kBmpBattery));
    place_picture(p[kBmpMoon], l.moon, kBmpOwnPalette, picture_shown(c, kBmpMoon) && status.time.moon_icon >= 0);
    // The unit pictures are the same-as-fast-OSD mode's: the readings here
    // carry their units as text.
    place_picture(p[kBmpIcon02], l.icon02, kBmpSilhouetteFahrenheit, false);
    place_picture(p[kBmpIcon01], l.icon01, kBmpSilhouetteCelsius, false);
    p[kBmpIcon02].path[0] = '\0';
    p[kBmpIcon01].path[0] = '\0';
    join_field(p[kBmpLogo].path, {resource_dir, "/osdlogo-8bit.bmp"});
    join_field(p[kBmpBattery].path, {resource_dir, "/battery/ba",
                                     padded_decimal(static_cast<int>(status.sensors.battery_icon), 2).text,
                                     "-8bit.bmp"});
    join_field(p[kBmpMoon].path, {resource_dir, "/moon/moon", padded_decimal(status.time.moon_icon, 2).text,
                                  "-8bit.bmp"});
    if (c.twelve_hour) make_room_for_twelve_hours(l.twelve_hour, view);

    // The integrator's lines, in the text size, one line high: a line is
    // never wrapped into a second one, it fits its box or is left out.
    for (int i = 0; i < kTextLineCount; i++) {
        TextView& t = view->lines[i];
        const LayoutTextBox& box = l.lines[i];
        place_text(&t, status.lines[i] != nullptr ? status.lines[i] : "", box, l, configured);
        t.shown = t.text[0] != '\0';
    }
}
