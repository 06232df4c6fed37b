/*
 * Composes one stream's overlay in the same-as-fast-OSD mode: each bitmap area and then each text
 * area is written at the slot cursor in the overlay buffer and described by its record in
 * overlay_inserts. Boxes are only filled with the key colour, and box_drawn_at lets a box still at
 * the same data offset keep its bytes until reset_fastosd_boxes clears it. Texts are composed
 * glyph by glyph into a temporary block, copied to the destination and kept inside the right edge.
 */
#include "overlay/fastosd_pass.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "overlay/area_result.h"
#include "overlay/bitmap_area.h"
#include "overlay/glyph_sets.h"
#include "overlay/overlay_buffer.h"
#include "overlay/stream_pass.h"
#include "overlay/text_clut.h"

namespace {

// Text slot s is composed into area 7 + s, after the bitmap areas.
constexpr int kFirstTextArea = 7;

// Where each stream's boxes were drawn (data offset + 1; 0: not drawn), so
// that every stream gets its own boxes and a box moved by a change of the
// areas before it is drawn again at its new place.
uint32_t box_drawn_at[kStreamCount][kOverlayAreaCount];

// total_size is pitch times height (pitch 64, height 32: 2048 bytes), and the data offset counts
// from the start of overlay_buffer, so destination must lie inside it.
void fill_area_record(int stream, int area, uint16_t width, uint16_t pitch, uint16_t height, int32_t x,
                      int32_t y, uint32_t clut_offset, const uint8_t* destination) {
    OverlayInsert& record = overlay_inserts[stream];
    OverlayArea& a = record.areas[area];
    a.enable = 1;
    a.width = width;
    a.pitch = pitch;
    a.height = height;
    a.total_size = static_cast<uint32_t>(pitch) * height;
    a.start_x = align_start(x);
    a.start_y = align_start(y);
    a.clut_offset = clut_offset;
    a.data_offset = static_cast<uint32_t>(destination - overlay_buffer);
    record.id = static_cast<uint32_t>(stream);
    record.enable |= 1;
}

// The function name and number in the first line are fixed text.
void report_text_failure(const TextItem* item) {
    printf("---->%s:%d text_string_convert error!!!\n", "insert_string_ovlerylay_cpio_same_fastosd", 1404);
    printf("Insert str overlay failed, str:%s pos(%d, %d)\n", item->text, item->x, item->y);
}

// A looked-up glyph and the columns by which it moves the pen.
struct PlacedGlyph {
    GlyphIndexEntry entry;
    uint32_t advance;
};

}  // namespace

// Forgets every stream's boxes, so the next pass draws each box again.
void reset_fastosd_boxes() { memset(box_drawn_at, 0, sizeof box_drawn_at); }

int insert_bmp_ovlerylay_cpio_fill_bg(int stream, int area, uint8_t* destination, BmpItem* item,
                                      uint32_t* size, uint32_t room) {
    // A box can only be drawn once the logo is loaded; otherwise the area fails with -1 and
    // nothing is written.
    if (!g_settings.bmp_items[kBmpLogo].loaded) {
        printf("--->[%s] should fill region_id:%d first before call %s\n", "insert_bmp_ovlerylay_cpio_fill_bg", 0,
               "insert_bmp_ovlerylay_cpio_fill_bg");
        return -1;
    }
    const uint32_t offset = static_cast<uint32_t>(destination - overlay_buffer);
    // The offset is stored plus one so that 0 means not drawn even for a box at offset 0; a box
    // still at its place keeps its bytes and record, and only its size is checked against the
    // room.
    if (item->loaded && box_drawn_at[stream][area] == offset + 1) {
        const OverlayArea& a = overlay_inserts[stream].areas[area];
        *size = static_cast<uint32_t>(a.pitch) * a.height;
        return *size > room ? kAreaOverBudget : 0;
    }
    const uint16_t pitch = align_width(static_cast<uint32_t>(item->header.bmp_width));
    const uint16_t height = align_height(static_cast<uint32_t>(item->header.bmp_height));
    *size = static_cast<uint32_t>(pitch) * height;
    if (*size > room) return kAreaOverBudget;
    memset(destination, g_settings.key_color_index, *size);
    // A box is all key colour, so its width is its pitch, and it gets colour-table offset 0.
    fill_area_record(stream, area, pitch, pitch, height, item->x, item->y, 0, destination);
    item->loaded = 1;
    box_drawn_at[stream][area] = offset + 1;
    return 0;
}

// Returns 0 with the area's size in *size, -1 after the failure messages, or kAreaOverBudget with
// *size set (clamped to 32 bits) and nothing written.
int insert_string_ovlerylay_cpio_same_fastosd(int stream, int area, uint8_t* destination, TextItem* item,
                                              uint32_t stream_width, uint32_t* size, uint32_t room) {
    const uint8_t background = g_settings.text_pixel_type.background;
    if (item->glyph_index_mem == nullptr || item->glyph_mem == nullptr) {
        report_text_failure(item);
        return -1;
    }
    const GlyphIndexEntry cell = glyph_index_entry(item->glyph_index_mem, 0);
    const uint32_t n = static_cast<uint32_t>(strlen(item->text));
    // Rows are the cell height rounded up to 4: a cell 30 high gives 32.
    const uint32_t H = (cell.height + 3) & ~3u;

    // Look every character up first: a missing one fails the area before
    // anything is allocated or written.
    std::vector<PlacedGlyph> glyphs;
    uint32_t w_count = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t c = static_cast<uint8_t>(item->text[i]);
        PlacedGlyph g;
        if (find_glyph_entry(item->glyph_index_mem, c, &g.entry) < 0) {
            printf("Char(%c) not found in font_index_mem_addr\n", c);
            report_text_failure(item);
            return -1;
        }
        g.advance = glyph_advance(item->res_index, c, cell.width, g.entry.width);
        glyphs.push_back(g);
        if (c == 'W') w_count++;
    }
    // Every "W" is given two cells.
    const uint32_t L = n == 0 ? 0 : (cell.width * (n + w_count) + 31) & ~31u;
    const uint64_t area_size = static_cast<uint64_t>(H) * L;
    // Row length and rows go into 16-bit record fields, so larger values are refused like an area
    // over budget.
    if (area_size > room || L > 0xFFFF || H > 0xFFFF) {
        *size = area_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(area_size);
        return kAreaOverBudget;
    }

    // Starting from the background means every byte no glyph writes, and all of a hidden text,
    // shows the background.
    std::vector<uint8_t> block(static_cast<size_t>(area_size), background);
    uint32_t pen = 0;
    for (const PlacedGlyph& g : glyphs) {
        if (item->show) {
            // Clip to the area's rows and row length and to the glyph memory,
            // whatever the glyph set says.
            const uint32_t rows = g.entry.height < H ? g.entry.height : H;
            // Once the pen reaches the row length nothing more is copied, but the pen still
            // advances.
            const uint32_t columns = pen >= L ? 0 : (g.advance < L - pen ? g.advance : L - pen);
            for (uint32_t j = 0; j < rows && columns > 0; j++) {
                const uint64_t from = static_cast<uint64_t>(g.entry.offset) + static_cast<uint64_t>(j) * g.entry.width;
                // Rows past the glyph memory's end stay background, and the last row inside it is
                // cut short.
                if (from >= item->glyph_mem_size) break;
                const uint64_t left = item->glyph_mem_size - from;
                const uint32_t count = columns < left ? columns : static_cast<uint32_t>(left);
                memcpy(&block[static_cast<size_t>(j) * L + pen], item->glyph_mem + from, count);
            }
        }
        pen += g.advance;
    }

    // The bitmap points at the temporary block only until its bytes are copied; data is cleared
    // afterwards because the vector is freed on return.
    TextBitmap& bitmap = item->bitmap;
    bitmap.width = static_cast<uint16_t>((pen + 3) & ~3u);
    bitmap.height = static_cast<uint16_t>(H);
    bitmap.pitch = L;
    bitmap.offset_x = 0;
    bitmap.offset_y = 0;
    bitmap.text_width = static_cast<uint16_t>(pen);
    bitmap.text_height = static_cast<uint16_t>(H);
    bitmap.data = block.data();
    bitmap.valid = 1;

    uint32_t clut_offset = 0;
    build_string_clut(stream, area, item->color, background, &clut_offset);
    // An empty text has a zero-sized area, so nothing is copied.
    if (area_size > 0) memcpy(destination, block.data(), static_cast<size_t>(area_size));
    fill_area_record(stream, area, bitmap.width, static_cast<uint16_t>(L), static_cast<uint16_t>(H), item->x,
                     item->y, clut_offset, destination);
    bitmap.data = nullptr;

    // Right-edge rule: an area that would pass the stream's right edge is
    // moved left to end on it.
    OverlayArea& a = overlay_inserts[stream].areas[area];
    // At 1920 wide, an area at 1800 that is 200 wide would end at 2000, so it moves to 1720; one
    // wider than the stream starts at 0.
    if (static_cast<uint32_t>(a.start_x) + a.width > stream_width) {
        a.start_x = a.width > stream_width ? 0 : static_cast<uint16_t>(stream_width - a.width);
        printf("****Waring Invalid off_x:%d w:%d s:%d a:%d, auto adjust\n,", a.start_x, a.width, stream, area);
    }
    *size = static_cast<uint32_t>(area_size);
    return 0;
}

int compose_fastosd_stream(int stream, uint32_t stream_width) {
    SlotCursor cursor = start_slot_cursor(stream, stream + kFastOsdFirstDataSlot);
    for (int area = 0; area <= kBmpIcon01; area++) {
        BmpItem* item = &g_settings.bmp_items[area];
        uint32_t size = 0;
        const int result =
            (area == kBmpBox1 || area == kBmpBox2)
                ? insert_bmp_ovlerylay_cpio_fill_bg(stream, area, cursor.position, item, &size, room_left(cursor))
                : insert_bmp_ovlerylay_cpio(stream, area, cursor.position, item, &size, room_left(cursor));
        // kAreaOverBudget gets no message here; book_area is then given the result and size.
        if (result < 0 && result != kAreaOverBudget)
            printf("Insert bmp overlay failed, bmp_path:%s pos(%d, %d)\n", item->path, item->x, item->y);
        if (!book_area(&cursor, area, result, size)) return -1;
    }
    for (int slot = 0; slot < kTextItemCount; slot++) {
        const int area = kFirstTextArea + slot;
        uint32_t size = 0;
        const int result = insert_string_ovlerylay_cpio_same_fastosd(
            stream, area, cursor.position, &g_settings.text_items[slot], stream_width, &size, room_left(cursor));
        if (!book_area(&cursor, area, result, size)) return -1;
    }
    return 0;
}
