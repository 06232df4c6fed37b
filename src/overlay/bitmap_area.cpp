#include "overlay/bitmap_area.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "overlay/area_result.h"
#include "overlay/bmp_loader.h"
#include "overlay/drawn_areas.h"
#include "overlay/overlay_buffer.h"

namespace {

// Widest and tallest pictures whose aligned sizes still fit the 16-bit
// fields of an area entry.
constexpr int32_t kMaxAreaWidth = 0xFFE0;
constexpr int32_t kMaxAreaHeight = 0xFFFC;
// Logos up to this width get a black box only as wide as themselves.
constexpr int32_t kNarrowLogoWidth = 200;
// Silhouette icons are drawn through this entry, a copy of entry 255.
constexpr int kSilhouetteEntry = 254;
// The first slot after area 9's; area 10, whose slot it is by the rule,
// never holds a bitmap in either mode.
constexpr uint32_t kMovedClutOffset = 8 * kClutSize;

void write_clut(ClutEntry* clut, const BmpItem* item, int area, uint8_t key) {
    const bool black_key = area == 0 && g_settings.fill_background;
    for (int i = 0; i < 256; ++i) {
        clut[i].cr = item->palette_cr[i];
        clut[i].cb = item->palette_cb[i];
        clut[i].y = item->palette_y[i];
        clut[i].alpha = 255;
    }
    if (black_key) {
        clut[key] = ClutEntry{128, 128, 0, 255};
    } else {
        clut[key].alpha = 0;
    }
}

void write_background(uint8_t* block, ClutEntry* clut, int area, int32_t width, uint16_t pitch,
                      uint16_t height4, uint8_t key) {
    const size_t total = static_cast<size_t>(pitch) * height4;
    if (area != 0 || width > kNarrowLogoWidth) {
        memset(block, key, total);
        return;
    }
    // A narrow logo: the key colour (black when filled) only under the
    // picture, the columns past it through a see-through entry.
    const uint8_t beyond = static_cast<uint8_t>(key - 1);
    clut[beyond].alpha = 0;
    for (uint16_t r = 0; r < height4; ++r) {
        uint8_t* row = block + static_cast<size_t>(r) * pitch;
        memset(row, key, static_cast<size_t>(width));
        memset(row + width, beyond, static_cast<size_t>(pitch - width));
    }
}

void write_pixels(uint8_t* block, ClutEntry* clut, const BmpItem* item, uint16_t pitch, uint8_t key) {
    const int32_t width = item->header.bmp_width;
    const int32_t height = item->header.bmp_height;
    const bool silhouette = is_silhouette(item->kind);
    if (silhouette) {
        clut[kSilhouetteEntry] = clut[255];
        clut[kSilhouetteEntry].alpha = 255;
    }
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = item->data.data() + static_cast<size_t>(r) * width;
        uint8_t* dst = block + static_cast<size_t>(r) * pitch;
        if (!silhouette) {
            memcpy(dst, src, static_cast<size_t>(width));
            continue;
        }
        for (int32_t c = 0; c < width; ++c) dst[c] = src[c] == key ? key : kSilhouetteEntry;
    }
}

// True when [destination, destination + size) lies in the data region of the
// mapping.
bool inside_data_region(const uint8_t* destination, uint32_t size) {
    if (overlay_buffer == nullptr || overlay_buffer_size <= kClutRegionSize) return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(overlay_buffer);
    const uintptr_t at = reinterpret_cast<uintptr_t>(destination);
    if (at < start + kClutRegionSize) return false;
    return at - start <= overlay_buffer_size && size <= overlay_buffer_size - (at - start);
}

// Loads the item's picture when it is not loaded yet. Returns false after the
// loader's message and the insertion's own.
bool ensure_loaded(BmpItem* item) {
    if (item->loaded || load_bmp(item->path, item) == 0) return true;
    printf("----->%s:%d Read %s error\n", "insert_bmp_ovlerylay_cpio", 691, item->path);
    return false;
}

// The aligned size of the item's area, or false after a message when the
// picture cannot be an overlay area.
bool area_size_of(const BmpItem* item, uint16_t* pitch, uint16_t* height4) {
    const int32_t width = item->header.bmp_width;
    const int32_t height = item->header.bmp_height;
    if (width > kMaxAreaWidth || height > kMaxAreaHeight) {
        printf("Bmp %s is too large for an overlay area: %dx%d\n", item->path, width, height);
        return false;
    }
    *pitch = align_width(static_cast<uint32_t>(width));
    *height4 = align_height(static_cast<uint32_t>(height));
    return true;
}

// Writes the area's colour table and pixel block and fills its entry.
void draw_bitmap(int stream, int area, uint8_t* destination, const BmpItem* item, uint32_t clut_offset,
                 uint16_t pitch, uint16_t height4) {
    const uint8_t key = g_settings.key_color_index;
    ClutEntry* clut = reinterpret_cast<ClutEntry*>(overlay_buffer + clut_offset);
    write_clut(clut, item, area, key);
    write_background(destination, clut, area, item->header.bmp_width, pitch, height4, key);
    write_pixels(destination, clut, item, pitch, key);
    fill_area_entry(stream, area, AreaPlacement{pitch, pitch, height4, item->x, item->y, clut_offset, destination});
}

}  // namespace

uint32_t bitmap_clut_offset(int area) {
    if (area == 0) return 0;
    if (area < 3 || area >= kOverlayAreaCount) return kNoClutSlot;
    const uint32_t offset = static_cast<uint32_t>(area - 2) * kClutSize;
    return offset == kTextClutOffset ? kMovedClutOffset : offset;
}

int insert_bmp_ovlerylay_cpio(int stream, int area, uint8_t* destination, BmpItem* item,
                              uint32_t* size, uint32_t room) {
    const uint32_t clut_offset = bitmap_clut_offset(area);
    if (stream < 0 || stream >= kStreamCount || clut_offset == kNoClutSlot) {
        printf("Bmp %s cannot be placed in area %d of stream %d\n", item->path, area, stream);
        return -1;
    }
    const uint32_t data_offset = static_cast<uint32_t>(destination - overlay_buffer);

    // Drawn here before: the pixels, colour table and entry are still in place.
    if (item->loaded && area_still_drawn(stream, area, item, data_offset)) {
        *size = drawn_area(stream, area).size;
        if (*size > room) {
            switch_area_off(stream, area);
            return kAreaOverBudget;
        }
        return 0;
    }

    uint16_t pitch = 0;
    uint16_t height4 = 0;
    if (!ensure_loaded(item) || !area_size_of(item, &pitch, &height4)) {
        switch_area_off(stream, area);
        return -1;
    }
    const uint32_t area_size = static_cast<uint32_t>(pitch) * height4;
    // Nothing is written before the area is known to fit: a refused area must
    // leave the bytes of the stream's other areas alone.
    if (area_size > room) {
        *size = area_size;
        switch_area_off(stream, area);
        return kAreaOverBudget;
    }
    if (!inside_data_region(destination, area_size)) {
        printf("Bmp %s: area %d of stream %d would lie outside the overlay buffer\n", item->path, area,
               stream);
        switch_area_off(stream, area);
        return -1;
    }

    draw_bitmap(stream, area, destination, item, clut_offset, pitch, height4);
    remember_drawn_area(stream, area, item, data_offset, area_size);
    *size = area_size;
    return 0;
}

void release_bitmap_item(BmpItem* item) {
    forget_drawn_source(item);
    item->data.clear();
    item->data.shrink_to_fit();
    item->data_size = 0;
    item->loaded = 0;
}
