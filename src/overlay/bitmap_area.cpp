#include "overlay/bitmap_area.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "overlay/area_result.h"
#include "overlay/bmp_loader.h"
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

// What a stream has drawn into one of its areas: which item, where its pixel
// block lies and how large it is. `item` is null when the area must be drawn
// (again) before it can be reported; `shown` stays set while the stream's
// record shows an area drawn here, even after its item was released.
struct DrawnArea {
    const BmpItem* item;
    uint32_t data_offset;
    uint32_t size;
    bool shown;
};

DrawnArea drawn_areas[kStreamCount][kOverlayAreaCount];

// An area that showed a bitmap and now cannot must not keep pointing at
// pixels that a later area of the pass may overwrite.
void switch_off(int stream, int area) {
    DrawnArea& drawn = drawn_areas[stream][area];
    if (!drawn.shown) return;
    overlay_inserts[stream].areas[area].enable = 0;
    drawn = DrawnArea{};
}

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
    const bool silhouette = item->kind == 3 || item->kind == 4;
    if (silhouette) {
        clut[kSilhouetteEntry] = clut[255];
        clut[kSilhouetteEntry].alpha = 255;
    }
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = item->data + static_cast<size_t>(r) * width;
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
    DrawnArea& drawn = drawn_areas[stream][area];
    const uint32_t data_offset = static_cast<uint32_t>(destination - overlay_buffer);

    // Drawn here before: the pixels, colour table and entry are still in place.
    if (item->loaded && drawn.item == item && drawn.data_offset == data_offset) {
        *size = drawn.size;
        if (drawn.size > room) {
            switch_off(stream, area);
            return kAreaOverBudget;
        }
        return 0;
    }

    if (!item->loaded && load_bmp(item->path, item) != 0) {
        printf("----->%s:%d Read %s error\n", "insert_bmp_ovlerylay_cpio", 691, item->path);
        switch_off(stream, area);
        return -1;
    }

    const int32_t width = item->header.bmp_width;
    const int32_t height = item->header.bmp_height;
    if (width > kMaxAreaWidth || height > kMaxAreaHeight) {
        printf("Bmp %s is too large for an overlay area: %dx%d\n", item->path, width, height);
        switch_off(stream, area);
        return -1;
    }
    const uint16_t pitch = align_width(static_cast<uint32_t>(width));
    const uint16_t height4 = align_height(static_cast<uint32_t>(height));
    const uint32_t area_size = static_cast<uint32_t>(pitch) * height4;
    // Nothing is written before the area is known to fit: a refused area must
    // leave the bytes of the stream's other areas alone.
    if (area_size > room) {
        *size = area_size;
        switch_off(stream, area);
        return kAreaOverBudget;
    }
    if (!inside_data_region(destination, area_size)) {
        printf("Bmp %s: area %d of stream %d would lie outside the overlay buffer\n", item->path, area,
               stream);
        switch_off(stream, area);
        return -1;
    }

    const uint8_t key = g_settings.key_color_index;
    ClutEntry* clut = reinterpret_cast<ClutEntry*>(overlay_buffer + clut_offset);
    write_clut(clut, item, area, key);
    write_background(destination, clut, area, width, pitch, height4, key);
    write_pixels(destination, clut, item, pitch, key);

    OverlayArea& entry = overlay_inserts[stream].areas[area];
    entry.clut_offset = clut_offset;
    entry.total_size = area_size;
    entry.data_offset = data_offset;
    entry.start_x = align_start(item->x);
    entry.start_y = align_start(item->y);
    entry.width = pitch;
    entry.pitch = pitch;
    entry.height = height4;
    entry.enable = 1;
    overlay_inserts[stream].id = static_cast<uint32_t>(stream);
    overlay_inserts[stream].enable |= 1;

    drawn = DrawnArea{item, data_offset, area_size, true};
    *size = area_size;
    return 0;
}

void reset_bitmap_areas() {
    for (auto& stream : drawn_areas) {
        for (DrawnArea& drawn : stream) drawn = DrawnArea{};
    }
}

void forget_bitmap_item(const BmpItem* item) {
    for (auto& stream : drawn_areas) {
        for (DrawnArea& drawn : stream) {
            if (drawn.item == item) drawn.item = nullptr;
        }
    }
}
