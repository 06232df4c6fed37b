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

// The block a stream's texts are rendered into before they are copied into
// their areas, kept from text to text and pass to pass: once it has grown to
// the stream's largest box it costs no allocation. Each stream has its own,
// so that streams of other sizes do not resize one block in turn.
std::vector<uint8_t>& scratch_block(int stream) {
    static std::vector<uint8_t> blocks[kStreamCount];
    return blocks[stream];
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
        if (kept != nullptr) kept->ink_end[index] = pen_x + info.ink_width;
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

// Columns of a block drawn again, [from, to).
struct ChangedColumns {
    int32_t from;
    int32_t to;
};

// Draws character `index` of `wide` at `pen_x` of the block's first line,
// keeping it in `cells`. Returns its advance, or -1 when the library refuses it.
int32_t draw_cell(const wchar_t* wide, size_t index, int32_t pen_x, uint8_t* block, uint32_t pitch,
                  TextCells* cells) {
    cells->chars[index] = wide[index];
    cells->pen[index] = pen_x;
    BitmapInfo info{};
    if (text2bitmap_convert_character(static_cast<int32_t>(wide[index]), block,
                                      static_cast<uint32_t>(cells->line_height), static_cast<int32_t>(pitch), pen_x,
                                      &info) < 0)
        return -1;
    cells->ink_end[index] = pen_x + info.ink_width;
    return info.width;
}

void clear_columns(uint8_t* block, uint32_t pitch, uint32_t rows, int32_t from, int32_t to) {
    for (uint32_t row = 0; row < rows; ++row)
        memset(block + static_cast<size_t>(row) * pitch + from, kTextPixels.background, static_cast<size_t>(to - from));
}

// The first character before `first` whose ink reaches column `from`: a
// glyph may pass its advance (a negative left bearing), never start left of
// its pen, so these and the characters from `first` on are all that wrote
// the columns from `from` on.
size_t first_reaching(const TextCells& cells, size_t first, int32_t from) {
    for (size_t j = 0; j < first; ++j)
        if (cells.ink_end[j] > from) return j;
    return first;
}

// When `wide` has as many characters as the text that `cells` describes and
// its changed characters, first to last, take the columns the old ones took,
// draws only the columns they and their neighbours' ink share, in place:
// those columns are cleared and every character whose ink lies in them is
// drawn again, in order. Sets `*columns` and returns true, else false with
// nothing drawn.
bool redraw_cells_in_place(const wchar_t* wide, uint8_t* block, uint32_t pitch, uint32_t rows, TextCells* cells,
                           size_t first, ChangedColumns* columns) {
    const size_t count = cells->count;
    if (wide[count] != L'\0') return false;
    size_t last = count - 1;
    while (last > first && wide[last] == cells->chars[last]) --last;
    for (size_t i = first; i <= last; ++i)
        if (wide[i] == L'\0') return false;
    const int32_t from = cells->pen[first];
    // The new characters' advances and ink, measured before anything is drawn.
    int32_t to = cells->pen[first];
    int32_t ink = cells->pen[last + 1];
    for (size_t i = first; i <= last; ++i) {
        BitmapInfo info{};
        if (text2bitmap_convert_character(static_cast<int32_t>(wide[i]), nullptr,
                                          static_cast<uint32_t>(cells->line_height), static_cast<int32_t>(pitch), to,
                                          &info) < 0)
            return false;
        if (to + info.ink_width > ink) ink = to + info.ink_width;
        if (cells->ink_end[i] > ink) ink = cells->ink_end[i];
        to += info.width;
    }
    if (to != cells->pen[last + 1]) return false;
    // The characters after the last change that start in those columns.
    size_t end = last + 1;
    for (; end < count && cells->pen[end] < ink; ++end)
        if (cells->ink_end[end] > ink) ink = cells->ink_end[end];
    if (ink > static_cast<int32_t>(pitch)) ink = static_cast<int32_t>(pitch);
    if (ink <= from) return false;
    clear_columns(block, pitch, rows, from, ink);
    size_t i = first_reaching(*cells, first, from);
    for (int32_t pen_x = cells->pen[i]; i < end; ++i) {
        const int32_t advance = draw_cell(wide, i, pen_x, block, pitch, cells);
        if (advance < 0) return false;  // measured above: not refused
        pen_x += advance;
    }
    columns->from = from;
    columns->to = ink;
    return true;
}

// Draws `wide` into `block` where the text that `cells` describes was drawn,
// from the first character that differs: in place when the changed
// characters keep their columns (redraw_cells_in_place), else from that
// character to the end of the line (the columns from its pen on are cleared
// and every character whose ink lies in them drawn again). The columns
// outside `*columns` are not touched and must not be copied. Returns false
// when the text needs drawing whole (it would take a second line, or the
// library refused a character, which the whole drawing then says).
bool redraw_changed_cells(const wchar_t* wide, uint8_t* block, uint32_t pitch, uint32_t rows, TextCells* cells,
                          ChangedColumns* columns) {
    size_t first = 0;
    while (first < cells->count && wide[first] != L'\0' && wide[first] == cells->chars[first]) ++first;
    if (first == cells->count && wide[first] == L'\0') {
        columns->from = columns->to = 0;  // the same characters: nothing to draw
        return true;
    }
    if (first < cells->count && redraw_cells_in_place(wide, block, pitch, rows, cells, first, columns)) return true;
    const int32_t from_column = cells->pen[first];
    if (from_column > static_cast<int32_t>(pitch)) return false;
    clear_columns(block, pitch, rows, from_column, static_cast<int32_t>(pitch));
    size_t index = first_reaching(*cells, first, from_column);
    int32_t pen_x = cells->pen[index];
    cells->valid = false;
    for (; wide[index] != L'\0'; ++index) {
        if (pen_x > static_cast<int32_t>(pitch)) return false;
        const int32_t advance = draw_cell(wide, index, pen_x, block, pitch, cells);
        if (advance < 0) return false;
        pen_x += advance;
    }
    cells->count = index;
    cells->pen[index] = pen_x;
    cells->valid = true;
    columns->from = from_column;
    columns->to = static_cast<int32_t>(pitch);
    return true;
}

// FNV-1a of a text field, to tell one refused text from the next.
uint32_t text_hash(const char* text, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size && text[i] != '\0'; ++i) hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619u;
    return hash;
}

// Renders the item's text into `block` (`box` aligned in place), keeping
// where the characters went in `cells`. When `cells` still describes the
// area's last text (`reuse`), only the characters that changed are drawn
// again and `*columns` receives the columns drawn (else the whole width). Returns 0, -1 after its messages, or kAreaRefusedBefore,
// silently, for a font refused before and unchanged since.
int convert_text(const TextView& item, const FreeTypeFont& font, TextBox& box, std::vector<uint8_t>* block,
                 TextCells* cells, bool reuse, ChangedColumns* columns, AreaMemory* said) {
    wchar_t wide[kMaxWideChars + 1];
    if (!text_to_wide(item, wide)) {
        // Said once for the text (a camera id that is no UTF-8 stays so).
        const uint32_t hash = text_hash(item.text, sizeof item.text);
        if (said->said_unreadable_text && said->unreadable_text_hash == hash) return kAreaRefusedBefore;
        said->said_unreadable_text = true;
        said->unreadable_text_hash = hash;
        printf("---->%s:%d char_to_wchar error\n", "text_string_convert", 928);
        return -1;
    }
    said->said_unreadable_text = false;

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
        if (redraw_changed_cells(wide, block->data(), box.w, rows, cells, columns)) return 0;
        if (!prepare_block(box.w, rows, block)) return -1;  // drawn whole after all
    }
    if (!lay_out_characters(wide, block->data(), box.w, box.h, line_height, cells)) return -1;
    cells->rows = rows;
    columns->from = 0;
    columns->to = box.w;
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
    std::vector<uint8_t>& block = scratch_block(stream);
    ChangedColumns columns{0, 0};
    const int converted =
        convert_text(item, font, box, &block, &cells, only_text_changed, &columns, &area_memory(stream, area));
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
    if (columns.from == 0 && columns.to == box.w) {
        memcpy(destination, block.data(), area_size);
    } else if (columns.to > columns.from) {
        // The rows of the changed cells only.
        for (uint32_t row = 0; row < box.h; ++row) {
            const size_t at = static_cast<size_t>(row) * box.w + static_cast<size_t>(columns.from);
            memcpy(destination + at, block.data() + at, static_cast<size_t>(columns.to - columns.from));
        }
    }
    fill_area_entry(stream, area, AreaPlacement{box.w, box.w, box.h, box.x, box.y, clut_offset, destination});
    remember_text_area(stream, area, item, place, area_size, false);

    *size = area_size;
    return 0;
}

int freetype_text_extent(const TextView& item, const FreeTypeFont& font, int32_t* width, int32_t* box_width) {
    wchar_t wide[kMaxWideChars + 1];
    if (!text_to_wide(item, wide)) return -1;
    const uint16_t pitch = align_width(static_cast<uint32_t>(item.w));
    *box_width = pitch;
    const int set = text_set_font(font.path, item.font_size, font.outline_width);
    if (set < 0) return set;
    // The pen moves as in lay_out_characters, measured only; the text's
    // width is where its ink ends.
    const int32_t line_height = item.font_size * 3 / 2;
    int32_t pen_x = 0;
    int32_t ink_end = 0;
    for (const wchar_t* c = wide; *c != L'\0'; ++c) {
        BitmapInfo info{};
        if (text2bitmap_convert_character(static_cast<int32_t>(*c), nullptr, static_cast<uint32_t>(line_height), pitch,
                                          pen_x, &info) < 0)
            return -1;
        if (pen_x + info.ink_width > ink_end) ink_end = pen_x + info.ink_width;
        pen_x += info.width;
    }
    *width = ink_end;
    return 0;
}
