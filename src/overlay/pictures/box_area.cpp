// SPDX-License-Identifier: MIT

#include "overlay/pictures/box_area.h"

#include <cstdio>
#include <cstring>

#include "overlay/buffer/area_result.h"
#include "overlay/buffer/drawn_areas.h"
#include "overlay/buffer/left_out.h"
#include "overlay/buffer/overlay_buffer.h"


int insert_bmp_ovlerylay_cpio_fill_bg(int stream, int area, uint8_t* destination, BmpItem* item,
                                      uint32_t* size, uint32_t room) {
    // The box is shown through the colour table of the stream's logo (area
    // 0), which holds the key colour as opaque black: the logo comes first.
    if (drawn_area(stream, 0).image == nullptr) {
        printf("--->[%s] should fill region_id:%d first before call %s\n", "insert_bmp_ovlerylay_cpio_fill_bg", 0,
               "insert_bmp_ovlerylay_cpio_fill_bg");
        return -1;
    }
    const uint32_t offset = static_cast<uint32_t>(destination - overlay_buffer);
    const uint16_t pitch = align_width(static_cast<uint32_t>(item->header.bmp_width));
    const uint16_t height = align_height(static_cast<uint32_t>(item->header.bmp_height));
    *size = static_cast<uint32_t>(pitch) * height;
    if (*size > room) {
        char name[32];
        snprintf(name, sizeof name, "Background box %d", area);
        note_left_out(stream, area, name, FileStamp{}, *size, room);
        switch_area_off(stream, area);
        return kAreaLeftOut;
    }
    clear_left_out(stream, area);
    // Shown through the logo's table: a logo placed anew may have another.
    const uint32_t logo_clut = overlay_inserts[stream].areas[0].clut_offset;
    const DrawnArea& drawn = drawn_area(stream, area);
    if (drawn.box == item && drawn.data_offset == offset && drawn.size == *size &&
        overlay_inserts[stream].areas[area].clut_offset == logo_clut)
        return 0;
    memset(destination, g_settings.key_color_index, *size);
    fill_area_entry(stream, area, AreaPlacement{pitch, pitch, height, item->x, item->y, logo_clut, destination});
    remember_drawn_box(stream, area, item, offset, *size);
    return 0;
}
