// SPDX-License-Identifier: MIT

#include "overlay/pictures/box_area.h"

#include <cstdio>
#include <cstring>

#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/area_result.h"
#include "overlay/buffer/clut_slots.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/pictures/left_out.h"

int insert_bmp_ovlerylay_cpio_fill_bg(int stream, int area, uint8_t* destination, const PictureView& box,
                                      uint32_t* size, uint32_t room) {
    // The box is shown through the colour table of the stream's logo (area
    // 0), which holds the key colour as opaque black: the logo comes first.
    AreaMemory& m = area_memory(stream, area);
    if (area_memory(stream, 0).image == nullptr) {
        // Said once while the logo stays away.
        if (m.said_no_logo) return kAreaRefusedBefore;
        m.said_no_logo = true;
        printf("--->[%s] should fill region_id:%d first before call %s\n", "insert_bmp_ovlerylay_cpio_fill_bg", 0,
               "insert_bmp_ovlerylay_cpio_fill_bg");
        return -1;
    }
    m.said_no_logo = false;
    const uint32_t offset = static_cast<uint32_t>(destination - overlay_buffer);
    const uint16_t pitch = align_width(static_cast<uint32_t>(box.w));
    const uint16_t height = align_height(static_cast<uint32_t>(box.h));
    *size = static_cast<uint32_t>(pitch) * height;
    if (*size > room) {
        char name[32];
        snprintf(name, sizeof name, "Background box %d", area);
        note_left_out(stream, area, name, FileStamp{}, *size, room);
        forget_area(stream, area);
        return kAreaLeftOut;
    }
    clear_left_out(stream, area);
    // Shown through the logo's table: a logo placed anew may have another.
    const uint32_t logo_clut = overlay_inserts[stream].areas[0].clut_offset;
    if (m.box && m.box_x == box.x && m.box_y == box.y && m.box_w == box.w && m.box_h == box.h &&
        m.data_offset == offset && m.size == *size && overlay_inserts[stream].areas[area].clut_offset == logo_clut)
        return 0;
    memset(destination, kKeyColorIndex, *size);
    fill_area_entry(stream, area, AreaPlacement{pitch, pitch, height, box.x, box.y, logo_clut, destination});
    release_image(m.image);
    if (m.has_clut_slot) give_up_clut_slot(m.clut_slot, stream, area);
    m.image = nullptr;
    m.has_clut_slot = false;
    m.box = true;
    m.box_x = box.x;
    m.box_y = box.y;
    m.box_w = box.w;
    m.box_h = box.h;
    m.data_offset = offset;
    m.size = *size;
    m.shown = true;
    return 0;
}
