/*
 * Fills a background box area with the palette's key colour index and shows it through area 0's
 * colour table. The logo item must be loaded first. When the box is already loaded and still lies
 * at the same offset of the stream's slot, nothing is written and only the size is reported.
 * Otherwise the block is filled, the record's entry set, and the drawing remembered.
 */
#include "overlay/box_area.h"

#include <cstdio>
#include <cstring>

#include "overlay/area_result.h"
#include "overlay/drawn_areas.h"
#include "overlay/overlay_buffer.h"

int insert_bmp_ovlerylay_cpio_fill_bg(int stream, int area, uint8_t* destination, BmpItem* item,
                                      uint32_t* size, uint32_t room) {
    // A box is refused until the logo (area 0) has been loaded; the message names region 0 as the
    // one to fill first.
    if (!g_settings.bmp_items[kBmpLogo].loaded) {
        printf("--->[%s] should fill region_id:%d first before call %s\n", "insert_bmp_ovlerylay_cpio_fill_bg", 0,
               "insert_bmp_ovlerylay_cpio_fill_bg");
        return -1;
    }
    const uint32_t offset = static_cast<uint32_t>(destination - overlay_buffer);
    if (item->loaded && area_still_drawn(stream, area, item, offset)) {
        const OverlayArea& a = overlay_inserts[stream].areas[area];
        *size = static_cast<uint32_t>(a.pitch) * a.height;
        // The size is reported even when over budget, so the caller can name the total it would
        // reach.
        return *size > room ? kAreaOverBudget : 0;
    }
    // Example: a 100 x 50 box gives pitch 128 and height 52, so 6656 bytes.
    const uint16_t pitch = align_width(static_cast<uint32_t>(item->header.bmp_width));
    const uint16_t height = align_height(static_cast<uint32_t>(item->header.bmp_height));
    *size = static_cast<uint32_t>(pitch) * height;
    // When over budget, nothing is written and the entry and memory are left as they were.
    if (*size > room) return kAreaOverBudget;
    memset(destination, g_settings.key_color_index, *size);
    // Area 0's colour table shows the key colour as opaque black.
    fill_area_entry(stream, area, AreaPlacement{pitch, pitch, height, item->x, item->y, 0, destination});
    item->loaded = 1;
    remember_drawn_area(stream, area, item, offset, *size);
    return 0;
}
