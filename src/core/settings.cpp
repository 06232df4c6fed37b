// SPDX-License-Identifier: MIT

#include "core/settings.h"

#include <cstdio>
#include <cstring>

namespace {

// The record starts zeroed, so the bitmap is not valid, the glyph pointers are null and res_index
// is 0. snprintf cuts a text or path that is too long to fit its buffer.
TextItem default_text_item(const char* text, int32_t x, int32_t y, int32_t w, int32_t h) {
    TextItem item{};
    snprintf(item.text, sizeof item.text, "%s", text);
    snprintf(item.font_path, sizeof item.font_path, "%s", "Qirel_Res/ttf/vector.ttf");
    item.font_size = 32;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.color[0] = 255;
    item.color[1] = 255;
    item.color[2] = 255;
    return item;
}

// The header stays zeroed, so the two background boxes have a size of 0 by 0 until something sets
// bmp_width and bmp_height.
BmpItem default_bmp_item(const char* path, int32_t x, int32_t y, BmpKind kind) {
    BmpItem item{};
    snprintf(item.path, sizeof item.path, "%s", path);
    item.x = x;
    item.y = y;
    item.kind = kind;
    return item;
}

// Every field not set here stays 0, because the record is value-initialised.
OverlaySettings default_settings() {
    OverlaySettings s{};
    // These are running totals of days before each month: before[2] = 31 + 28 = 59, and from March
    // on the leap table is one day more (60).
    const int32_t before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int32_t before_leap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    memcpy(s.days_before_month, before, sizeof before);
    memcpy(s.days_before_month_leap, before_leap, sizeof before_leap);
    s.qz_adc_channel_num = 2;
    s.running = 1;
    // The places are in 1920x1080 stream pixels. Every text sits on row 1032 with a height of 48,
    // so it ends at row 1080. The time box at 1760 with a width of 160 ends at column 1920.
    s.text_items[kTextCameraId] = default_text_item("ZEBU", 960, 1032, 96, 48);
    s.text_items[kTextFahrenheit] = default_text_item("100", 1417, 1032, 64, 48);
    s.text_items[kTextCelsius] = default_text_item("100", 1488, 1032, 64, 48);
    s.text_items[kTextDate] = default_text_item("03/08/2021", 1576, 1032, 192, 48);
    s.text_items[kTextTime] = default_text_item("20:01:52", 1760, 1032, 160, 48);
    s.key_color_index = 255;
    s.fill_background = 1;
    snprintf(s.resource_dir, sizeof s.resource_dir, "%s", "/etc/init.d/Qirel_Res/osd_res_8bit_1920_1080");
    s.battery_index = 1;
    s.sensor_refresh_pending = 1;
    s.auto_mode = 1;
    s.stream_id = 1;
    snprintf(s.qirel_prefix_path, sizeof s.qirel_prefix_path, "%s", "/etc/init.d/");
    s.text_pixel_type = PixelValues{30, 255, 1, 0};
    s.tick_rearm_pending = 1;
    s.flag_linuxosd_same_fastosd = 1;
    s.camera_id_on_osd = 1;
    s.fastosd_tick_rearm_pending = 1;
    snprintf(s.ttf_font_path, sizeof s.ttf_font_path, "%s", "/etc/init.d/Qirel_Res/ttf/vector.ttf");
    s.camera_id_on_osd_raw = 1;
    // The icon paths are relative, while resource_dir and ttf_font_path are absolute.
    s.bmp_items[kBmpLogo] = default_bmp_item("Qirel_Res/osd_res_8bit/osdlogo-8bit.bmp", 7, 976, kBmpOwnPalette);
    s.bmp_items[kBmpBox1] = default_bmp_item("", 0, 0, kBmpOwnPalette);
    s.bmp_items[kBmpBox2] = default_bmp_item("", 0, 0, kBmpOwnPalette);
    s.bmp_items[kBmpBattery] = default_bmp_item("Qirel_Res/osd_res_8bit/battery/ba02-8bit.bmp", 1246, 1032, kBmpOwnPalette);
    s.bmp_items[kBmpMoon] = default_bmp_item("Qirel_Res/osd_res_8bit/moon/moon15-8bit.bmp", 1342, 1036, kBmpOwnPalette);
    // The two temperature-unit icons are drawn as silhouettes (is_silhouette), not with their own
    // palettes.
    s.bmp_items[kBmpIcon02] = default_bmp_item("Qirel_Res/osd_res_8bit/temp_hum/02-8bit.bmp", 1448, 1036, kBmpSilhouetteFahrenheit);
    s.bmp_items[kBmpIcon01] = default_bmp_item("Qirel_Res/osd_res_8bit/temp_hum/01-8bit.bmp", 1538, 1036, kBmpSilhouetteCelsius);
    return s;
}

}  // namespace

// The globals get their defaults at static initialisation, before main runs.
OverlaySettings g_settings = default_settings();
int32_t g_update_stream_id = 0;

// Replaces the whole record, so any glyph pointers that text items borrowed are set back to null.
void settings_initialise() {
    g_settings = default_settings();
    g_update_stream_id = 0;
}
