// SPDX-License-Identifier: MIT

#include "overlay/pictures/bitmap_area.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/area_result.h"
#include "overlay/buffer/clut_slots.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/pictures/left_out.h"
#include "overlay/resources/image_store.h"

namespace {

// Widest and tallest pictures whose aligned sizes still fit the 16-bit
// fields of an area entry.
constexpr int32_t kMaxAreaWidth = 0xFFE0;
constexpr int32_t kMaxAreaHeight = 0xFFFC;
// Logos up to this width get a black box only as wide as themselves.
constexpr int32_t kNarrowLogoWidth = 200;
// Silhouette icons are drawn through this entry, a copy of entry 255.
constexpr int kSilhouetteEntry = 254;

bool narrow_logo(int area, int32_t width) { return area == 0 && width <= kNarrowLogoWidth; }

// The area's colour table: the palette, opaque, with the key colour
// see-through, or opaque black in area 0 when the background is filled; in
// area 0 a narrow logo's columns past the picture are drawn through the entry
// below the key, which is see-through; a silhouette's pixels through entry
// 254, a copy of entry 255.
void build_clut(const BmpImage& image, int area, BmpKind kind, uint8_t key, ClutEntry (&clut)[256]) {
    for (int i = 0; i < 256; ++i) {
        clut[i] = ClutEntry{image.palette_cr[i], image.palette_cb[i], image.palette_y[i], 255};
    }
    if (area == 0 && kFillBackground) {
        clut[key] = ClutEntry{128, 128, 0, 255};
    } else {
        clut[key].alpha = 0;
    }
    if (narrow_logo(area, image.header.bmp_width)) clut[static_cast<uint8_t>(key - 1)].alpha = 0;
    if (is_silhouette(kind)) {
        clut[kSilhouetteEntry] = clut[255];
        clut[kSilhouetteEntry].alpha = 255;
    }
}

void write_background(uint8_t* block, int area, int32_t width, uint16_t pitch, uint16_t height4, uint8_t key) {
    const size_t total = static_cast<size_t>(pitch) * height4;
    if (!narrow_logo(area, width)) {
        memset(block, key, total);
        return;
    }
    // A narrow logo: the key colour (black when filled) only under the
    // picture, the columns past it through a see-through entry.
    const uint8_t beyond = static_cast<uint8_t>(key - 1);
    for (uint16_t r = 0; r < height4; ++r) {
        uint8_t* row = block + static_cast<size_t>(r) * pitch;
        memset(row, key, static_cast<size_t>(width));
        memset(row + width, beyond, static_cast<size_t>(pitch - width));
    }
}

void write_pixels(uint8_t* block, const BmpImage& image, BmpKind kind, uint16_t pitch, uint8_t key) {
    const int32_t width = image.header.bmp_width;
    const int32_t height = image.header.bmp_height;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = image.data.data() + static_cast<size_t>(r) * width;
        uint8_t* dst = block + static_cast<size_t>(r) * pitch;
        if (!is_silhouette(kind)) {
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

// Whether the area still shows the picture of the item's path at this place.
bool still_drawn(const AreaMemory& m, const PictureView& item, uint32_t data_offset) {
    return m.image != nullptr && !m.image->stale && m.data_offset == data_offset &&
           strncmp(m.image->path, item.path, sizeof item.path) == 0;
}

// The picture of the item's path, or null after the loader's message and the
// insertion's own (silently for a file refused before and unchanged since).
StoredImage* picture_of(const PictureView& item, bool* refused_before) {
    StoredImage* image = acquire_image(item.path, refused_before);
    if (image == nullptr && !*refused_before)
        printf("----->%s:%d Read %s error\n", "insert_bmp_ovlerylay_cpio", 691, item.path);
    return image;
}

// The aligned size of the picture's area, or false after a message when it
// cannot be an overlay area.
bool area_size_of(const StoredImage& picture, uint16_t* pitch, uint16_t* height4) {
    const int32_t width = picture.image.header.bmp_width;
    const int32_t height = picture.image.header.bmp_height;
    if (width > kMaxAreaWidth || height > kMaxAreaHeight) {
        printf("Bmp %s is too large for an overlay area: %dx%d\n", picture.path, width, height);
        return false;
    }
    *pitch = align_width(static_cast<uint32_t>(width));
    *height4 = align_height(static_cast<uint32_t>(height));
    return true;
}

// Leaves the picture out of the stream (overlay/left_out.h says so after the
// pass).
int leave_out(int stream, int area, const PictureView& item, const FileStamp& stamp, uint32_t size, uint32_t room) {
    note_left_out(stream, area, item.path, stamp, size, room);
    forget_area(stream, area);
    return kAreaLeftOut;
}

// Writes the area's colour table and pixel block and fills its entry;
// returns the colour-table slot it is shown through.
int draw_bitmap(int stream, int area, uint8_t* destination, const PictureView& item, const BmpImage& image,
                uint16_t pitch, uint16_t height4) {
    const uint8_t key = kKeyColorIndex;
    ClutEntry clut[256];
    build_clut(image, area, item.kind, key, clut);
    write_background(destination, area, image.header.bmp_width, pitch, height4, key);
    write_pixels(destination, image, item.kind, pitch, key);
    // The table goes where a slot is free, or the block is redrawn through a
    // table in place (overlay/clut_slots.h): only this area's own block.
    const size_t block_size = static_cast<size_t>(pitch) * height4;
    uint32_t uses[256] = {};
    for (size_t i = 0; i < block_size; ++i) uses[destination[i]]++;
    const ClutPlacement placed = place_bitmap_clut(stream, area, clut, uses, item.path);
    if (placed.remapped) {
        for (size_t i = 0; i < block_size; ++i) destination[i] = placed.map[destination[i]];
    }
    fill_area_entry(stream, area, AreaPlacement{pitch, pitch, height4, item.x, item.y, placed.offset, destination});
    return placed.slot;
}

}  // namespace

int insert_bmp_ovlerylay_cpio(int stream, int area, uint8_t* destination, const PictureView& item, uint32_t* size,
                              uint32_t room) {
    if (stream < 0 || stream >= kStreamCount || bitmap_clut_offset(area) == kNoClutSlot) {
        printf("Bmp %s cannot be placed in area %d of stream %d\n", item.path, area, stream);
        return -1;
    }
    const uint32_t data_offset = static_cast<uint32_t>(destination - overlay_buffer);
    AreaMemory& m = area_memory(stream, area);

    // Drawn here before: the pixels, colour table and entry are still in place.
    if (still_drawn(m, item, data_offset)) {
        *size = m.size;
        if (*size > room) return leave_out(stream, area, item, m.image->stamp, *size, room);
        // The same picture may have moved (a reloaded configuration's layout):
        // only its place in the entry changes.
        OverlayArea& entry = overlay_inserts[stream].areas[area];
        entry.start_x = align_start(item.x);
        entry.start_y = align_start(item.y);
        return 0;
    }
    if (still_left_out(stream, area, item.path, room, size)) {
        forget_area(stream, area);
        return kAreaLeftOut;
    }

    bool refused_before = false;
    StoredImage* picture = picture_of(item, &refused_before);
    uint16_t pitch = 0;
    uint16_t height4 = 0;
    if (picture == nullptr || !area_size_of(*picture, &pitch, &height4)) {
        release_image(picture);
        forget_area(stream, area);
        return refused_before ? kAreaRefusedBefore : -1;
    }
    const uint32_t area_size = static_cast<uint32_t>(pitch) * height4;
    // Nothing is written before the area is known to fit: a refused area must
    // leave the bytes of the stream's other areas alone.
    if (area_size > room) {
        *size = area_size;
        const FileStamp stamp = picture->stamp;
        release_image(picture);
        return leave_out(stream, area, item, stamp, area_size, room);
    }
    if (!inside_data_region(destination, area_size)) {
        printf("Bmp %s: area %d of stream %d would lie outside the overlay buffer\n", item.path, area, stream);
        release_image(picture);
        forget_area(stream, area);
        return -1;
    }

    clear_left_out(stream, area);
    // The area's earlier slot is given up first: its own slot may then take
    // the new table.
    if (m.has_clut_slot) give_up_clut_slot(m.clut_slot, stream, area);
    m.has_clut_slot = false;
    const int slot = draw_bitmap(stream, area, destination, item, picture->image, pitch, height4);
    release_image(m.image);
    m.image = picture;
    m.box = false;
    m.data_offset = data_offset;
    m.size = area_size;
    m.shown = true;
    m.has_clut_slot = true;
    m.clut_slot = slot;
    *size = area_size;
    return 0;
}

void release_all_bitmaps() {
    area_memory_reset();
    clut_slots_reset();
    image_store_reset();
}
