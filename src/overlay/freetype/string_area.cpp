// SPDX-License-Identifier: MIT

#include "overlay/freetype/string_area.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/utf8.h"
#include "overlay/buffer/area_result.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/freetype/font_in_force.h"
#include "overlay/text/text_clut.h"
#include "overlay/text/text_memory.h"
#include "text2bitmap.h"

namespace {

// At most this many characters of a text are rendered; the wide buffer holds
// them and a terminating zero.
constexpr size_t kMaxWideChars = kMaxTextChars;

// The text and its unit as wide characters, terminated. Every text is
// UTF-8, whatever locale the camera started the daemon in. Returns false
// for one that is no well-formed UTF-8.
bool text_to_wide(const TextView& item, wchar_t (&wide)[kMaxWideChars + 1]) {
    const int count = utf8_to_wide(item.text, wide, kMaxWideChars + 1);
    if (count < 0) return false;
    if (item.unit != nullptr) utf8_to_wide(item.unit, wide + count, kMaxWideChars + 1 - static_cast<size_t>(count));
    return true;
}

// A glyph may reach into the cells to its right (a slant, an outline, a
// negative bearing); drawing again from this many characters before the
// first change puts back what those reach into the cells redrawn.
constexpr size_t kCellsReachedBack = 2;

// The block a text is rendered into before it is copied into its area, kept
// from text to text and pass to pass: once it has grown to the largest box it
// costs no allocation.
std::vector<uint8_t>& scratch_block() {
    static std::vector<uint8_t> block;
    return block;
}

void report_insert_failure(const TextView& item) {
    printf("---->%s:%d text_string_convert error!!!\n", "insert_string_ovlerylay_new_cpio", 1348);
    printf("Insert str overlay failed, str:%.*s pos(%d, %d)\n", static_cast<int>(sizeof item.text), item.text,
           item.x, item.y);
}

// A block of `pitch` x `rows` bytes of the background value. Returns false
// after the system's message when there is no memory for it.
bool prepare_block(uint32_t pitch, uint32_t rows, std::vector<uint8_t>* block) {
    try {
        block->assign(static_cast<size_t>(pitch) * rows, kTextPixels.background);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        perror("text_string_convert: malloc\n");
        return false;
    }
    return true;
}

// Draws the characters one after the other, lines `line_height` rows apart.
// A character is moved to the next line only once the pen has passed the
// right edge (the one that crosses it is drawn clipped), and the characters
// that would need a line below the box are dropped. Returns false after the
// messages when the library refuses a character. `cells` receives where each
// character went, and is left invalid for a text that took more than one
// line.
bool lay_out_characters(const wchar_t* wide, uint8_t* block, uint32_t pitch, int32_t height4, int32_t line_height,
                        TextCells* cells) {
    int32_t pen_x = 0;
    int32_t line_top = 0;
    uint8_t* line = block;
    cells->valid = false;
    TextCells* kept = cells;
    size_t index = 0;
    for (const wchar_t* c = wide; *c != L'\0'; ++c, ++index) {
        if (kept != nullptr) {
            kept->chars[index] = *c;
            kept->pen[index] = pen_x;
        }
        if (pen_x > static_cast<int32_t>(pitch)) {
            kept = nullptr;  // a second line: not kept
            line_top += line_height;
            if (line_height > height4 - line_top) break;  // no room below
            pen_x = 0;
            line += static_cast<size_t>(pitch) * static_cast<size_t>(line_height);
        }
        BitmapInfo info{};
        if (text2bitmap_convert_character(static_cast<int32_t>(*c), line, static_cast<uint32_t>(line_height),
                                          static_cast<int32_t>(pitch), pen_x, &info) < 0) {
            printf("--->%s:%d\n", "text_string_convert", 992);
            return false;
        }
        pen_x += info.width;
    }
    if (kept != nullptr) {
        kept->count = index;
        kept->pen[index] = pen_x;
        kept->pitch = pitch;
        kept->line_height = line_height;
        kept->valid = true;
    }
    return true;
}

// Draws `wide` into `block` where the text that `cells` describes was drawn,
// from the first character that differs (less the cells a glyph may reach
// into): the columns from that character's pen on are cleared and drawn
// again; the ones before it are not touched and must not be copied. Returns
// the first column drawn again, or -1 when the text needs drawing whole (it
// would take a second line, or the library refused a character, which the
// whole drawing then says).
int32_t redraw_changed_cells(const wchar_t* wide, uint8_t* block, uint32_t pitch, uint32_t rows, TextCells* cells) {
    size_t first = 0;
    while (first < cells->count && wide[first] != L'\0' && wide[first] == cells->chars[first]) ++first;
    const int32_t from_column = cells->pen[first];
    if (from_column > static_cast<int32_t>(pitch)) return -1;
    for (uint32_t row = 0; row < rows; ++row)
        memset(block + static_cast<size_t>(row) * pitch + from_column, kTextPixels.background,
               pitch - static_cast<uint32_t>(from_column));
    size_t index = first > kCellsReachedBack ? first - kCellsReachedBack : 0;
    int32_t pen_x = cells->pen[index];
    cells->valid = false;
    for (; wide[index] != L'\0'; ++index) {
        if (pen_x > static_cast<int32_t>(pitch)) return -1;
        cells->chars[index] = wide[index];
        cells->pen[index] = pen_x;
        BitmapInfo info{};
        if (text2bitmap_convert_character(static_cast<int32_t>(wide[index]), block,
                                          static_cast<uint32_t>(cells->line_height), static_cast<int32_t>(pitch),
                                          pen_x, &info) < 0)
            return -1;
        pen_x += info.width;
    }
    cells->count = index;
    cells->pen[index] = pen_x;
    cells->valid = true;
    return from_column;
}

// Renders the item's text into `block` (`box` aligned in place), keeping
// where the characters went in `cells`. When `cells` still describes the
// block's last text (`reuse`), only the characters from the first change on
// are drawn again and `*first_column` receives the first column that changed
// (else 0). Returns 0, -1 after its messages, or kAreaRefusedBefore,
// silently, for a font refused before and unchanged since.
int convert_text(const TextView& item, const FreeTypeFont& font, TextBox& box, std::vector<uint8_t>* block,
                 TextCells* cells, bool reuse, uint32_t* first_column) {
    *first_column = 0;
    wchar_t wide[kMaxWideChars + 1];
    if (!text_to_wide(item, wide)) {
        printf("---->%s:%d char_to_wchar error\n", "text_string_convert", 928);
        return -1;
    }

    box.w = align_width(box.w);
    box.h = align_height(box.h);
    const int32_t line_height = item.font_size * 3 / 2;
    // The library may fill a whole line below a line top; the first line
    // always starts, so the block holds it even when it is taller than the
    // box. Rows past the box are never copied into the area.
    const uint32_t rows = static_cast<uint32_t>(line_height > box.h ? line_height : box.h);
    // Only the columns from the first change on are copied into the area, and
    // they are cleared before they are drawn: what the shared block held
    // before does not matter, only that it is large enough (then resizing it
    // allocates nothing).
    const size_t block_size = static_cast<size_t>(box.w) * rows;
    reuse = reuse && cells->valid && cells->pitch == box.w && cells->rows == rows &&
            cells->line_height == line_height && block->capacity() >= block_size;
    if (reuse) block->resize(block_size);
    if (!reuse && !prepare_block(box.w, rows, block)) return -1;
    const int set = text_set_font(font.path, item.font_size, font.outline_width);
    if (set == kFontRefusedBefore) return kAreaRefusedBefore;
    if (set < 0) {
        printf("---->%s:%d text_set_font error\n", "text_string_convert", 958);
        return -1;
    }
    if (reuse) {
        const int32_t from = redraw_changed_cells(wide, block->data(), box.w, rows, cells);
        if (from >= 0) {
            *first_column = static_cast<uint32_t>(from);
            return 0;
        }
        if (!prepare_block(box.w, rows, block)) return -1;  // drawn whole after all
    }
    if (!lay_out_characters(wide, block->data(), box.w, box.h, line_height, cells)) return -1;
    cells->rows = rows;
    return 0;
}

}  // namespace

int insert_string_ovlerylay_new_cpio(int stream, int area, const TextView& item, const FreeTypeFont& font,
                                     const TextLook& look, uint8_t* destination, uint32_t* size, uint32_t room) {
    if (stream < 0 || stream >= kStreamCount || area < 0 || area >= kOverlayAreaCount || destination == nullptr ||
        overlay_buffer == nullptr) {
        printf("Text %.*s cannot be placed in area %d of stream %d\n", static_cast<int>(sizeof item.text), item.text,
               area, stream);
        return -1;
    }
    // The same text in the same font, size and box at the same place as on
    // the stream's last pass: its bytes and entry are still right.
    const TextAreaPlace place{nullptr, 0, font.path, font.outline_width,
                              static_cast<uint32_t>(destination - overlay_buffer), 0};
    uint32_t kept_size = 0;
    bool warned = false;
    if (text_area_unchanged(stream, area, item, place, &kept_size, &warned)) {
        *size = kept_size;
        return kept_size > room ? kAreaOverBudget : 0;
    }
    // Only the text changed since the stream's last pass: the area still
    // holds that pass's text, and the characters up to the first change stay.
    const bool only_text_changed = text_area_differs_only_in_text(stream, area, item, place);
    forget_text_area(stream, area);
    TextCells& cells = area_memory(stream, area).cells;

    TextBox box{static_cast<uint16_t>(item.x), static_cast<uint16_t>(item.y), static_cast<uint16_t>(item.w),
                static_cast<uint16_t>(item.h)};
    std::vector<uint8_t>& block = scratch_block();
    uint32_t first_column = 0;
    const int converted = convert_text(item, font, box, &block, &cells, only_text_changed, &first_column);
    if (converted != 0) cells.valid = false;
    if (converted == kAreaRefusedBefore) return kAreaRefusedBefore;
    if (converted < 0) {
        report_insert_failure(item);
        return -1;
    }

    const uint32_t area_size = static_cast<uint32_t>(box.w) * box.h;
    // Nothing is written before the area is known to fit: a refused area must
    // leave the bytes of the stream's other areas alone.
    if (area_size > room) {
        *size = area_size;
        return kAreaOverBudget;
    }

    uint32_t clut_offset = 0;
    build_string_clut(stream, area, look, kTextPixels.background, &clut_offset);
    if (first_column == 0) {
        memcpy(destination, block.data(), area_size);
    } else {
        // The rows of the changed cells only.
        for (uint32_t row = 0; row < box.h; ++row) {
            const size_t at = static_cast<size_t>(row) * box.w + first_column;
            memcpy(destination + at, block.data() + at, box.w - first_column);
        }
    }
    fill_area_entry(stream, area, AreaPlacement{box.w, box.w, box.h, box.x, box.y, clut_offset, destination});
    remember_text_area(stream, area, item, place, area_size, false);

    *size = area_size;
    return 0;
}
