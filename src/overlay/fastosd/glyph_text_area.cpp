// SPDX-License-Identifier: MIT

#include "overlay/fastosd/glyph_text_area.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/area_result.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/text/text_clut.h"
#include "overlay/text/text_memory.h"

namespace {

// A glyph found for one character and the columns it takes.
struct PlacedGlyph {
    GlyphIndexEntry entry;
    uint32_t advance;
};

// The glyphs of a whole text (the field holds at most 254 characters).
struct PlacedText {
    std::array<PlacedGlyph, sizeof(TextView::text)> glyphs;
    uint32_t count = 0;
    uint32_t wide_count = 0;  // "W" takes two cells of the row length
    uint64_t advances = 0;    // the pen's end: every glyph's columns added up
};

void report_text_failure(const TextView& item) {
    printf("---->%s:%d text_string_convert error!!!\n", "insert_string_ovlerylay_cpio_same_fastosd", 1404);
    printf("Insert str overlay failed, str:%s pos(%d, %d)\n", item.text, item.x, item.y);
}

// Finds every character's glyph in the set. Returns the index of the first
// character the set lacks, or -1 when it holds them all. Says nothing.
int find_glyphs(const TextView& item, const FontResource& set, int res_index, const GlyphIndexEntry& cell,
                PlacedText* text) {
    const uint32_t n = static_cast<uint32_t>(strnlen(item.text, sizeof item.text - 1));
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t c = static_cast<uint8_t>(item.text[i]);
        PlacedGlyph& g = text->glyphs[i];
        const int entry = set.lookup.first_entry[c];
        if (entry < 0) return static_cast<int>(i);
        g.entry = glyph_index_entry(set.font_index_mem.data(), entry);
        g.advance = glyph_advance(res_index, c, cell.width, g.entry.width);
        text->advances += g.advance;
        if (c == 'W') text->wide_count++;
    }
    text->count = n;
    return -1;
}

// Looks every character up in the glyph set. Returns 0, or, for a missing
// character, -1 after the messages, or kAreaRefusedBefore silently when
// `said` holds that character of that set already (it holds it then).
int look_up_glyphs(const TextView& item, const FontResource& set, int res_index, const GlyphIndexEntry& cell,
                   PlacedText* text, AreaMemory* said) {
    const int missing = find_glyphs(item, set, res_index, cell, text);
    if (missing >= 0) {
        const uint8_t c = static_cast<uint8_t>(item.text[missing]);
        if (said->said_missing_char && said->missing_char == c && said->missing_set == &set)
            return kAreaRefusedBefore;
        said->said_missing_char = true;
        said->missing_char = c;
        said->missing_set = &set;
        printf("Char(%c) not found in font_index_mem_addr\n", c);
        report_text_failure(item);
        return -1;
    }
    said->said_missing_char = false;
    return 0;
}

// The block a text's glyphs take. A row holds a cell per character and two
// per "W", and never less than the glyphs' own advances: where an advance is
// wider than the cell ("1" at 2496 x 1872) or the cell has no width, the
// cells alone would leave the area narrower than its text, and the driver
// would read past rows. The area's width is the pen's end rounded up to 4.
GlyphTextExtent extent_of(const PlacedText& text, const GlyphIndexEntry& cell) {
    GlyphTextExtent e{};
    e.rows = (cell.height + 3) & ~3u;
    const uint64_t cells = static_cast<uint64_t>(cell.width) * (text.count + text.wide_count);
    const uint64_t needed = cells > text.advances ? cells : text.advances;
    e.row_length = text.count == 0 ? 0 : (needed + 31) & ~static_cast<uint64_t>(31);
    e.size = static_cast<uint64_t>(e.rows) * e.row_length;
    e.width = (text.advances + 3) & ~static_cast<uint64_t>(3);
    e.fits_record = e.row_length <= 0xFFE0 && e.rows <= 0xFFFC;
    return e;
}

// Copies `rows` rows of `count` bytes from a glyph (rows `width` apart) into
// the area (rows `row_length` apart). The cells of a set are a few fixed
// widths, which the compiler copies in two or three moves: a call of memcpy
// would cost more to start than to copy a glyph row.
template <uint32_t kCount>
void copy_rows_of(uint8_t* to, uint32_t row_length, const uint8_t* from, uint32_t width, uint32_t rows) {
    for (uint32_t j = 0; j < rows; ++j, to += row_length, from += width) memcpy(to, from, kCount);
}

void copy_rows(uint8_t* to, uint32_t row_length, const uint8_t* from, uint32_t width, uint32_t rows, uint32_t count) {
    switch (count) {
    case 16: return copy_rows_of<16>(to, row_length, from, width, rows);
    case 12: return copy_rows_of<12>(to, row_length, from, width, rows);
    case 8: return copy_rows_of<8>(to, row_length, from, width, rows);
    default:
        for (uint32_t j = 0; j < rows; ++j, to += row_length, from += width) memcpy(to, from, count);
    }
}

// How many of a glyph's first `glyph_rows` rows have their first `columns`
// bytes inside a glyph memory of `memory_size` bytes: row j starts at
// offset + j x width.
uint32_t rows_inside(const GlyphIndexEntry& entry, uint32_t columns, uint32_t glyph_rows, uint64_t memory_size) {
    const uint64_t first_end = static_cast<uint64_t>(entry.offset) + columns;
    if (glyph_rows == 0 || first_end > memory_size) return 0;
    if (entry.width == 0) return glyph_rows;
    const uint64_t more = (memory_size - first_end) / entry.width;
    return more + 1 < glyph_rows ? static_cast<uint32_t>(more + 1) : glyph_rows;
}

void fill_rows(uint8_t* to, uint32_t row_length, uint32_t rows, uint32_t count, uint8_t value) {
    if (count == 0) return;
    for (uint32_t j = 0; j < rows; ++j, to += row_length) memset(to, value, count);
}

// Writes one glyph's `columns` columns of the block at `at` (rows
// `row_length` apart): its rows from the glyph memory, clipped to the block
// and to the glyph memory whatever the glyph set says, and the background
// value wherever no glyph byte lands (past the glyph's last row or the
// memory's end).
void compose_glyph_cell(const PlacedGlyph& g, const FontResource& set, uint8_t* at, uint32_t columns, uint32_t rows,
                        uint32_t row_length, uint8_t background) {
    const uint8_t* glyph_mem = set.font_mem.data();
    const uint64_t glyph_mem_size = set.font_mem.size();
    // Rows whose `columns` bytes all lie in the glyph memory (all of them in
    // a sound set) are copied whole; where the memory's end cuts rows
    // short, each takes what is left of it; none past the glyph's height.
    const uint32_t glyph_rows = g.entry.height < rows ? g.entry.height : rows;
    const auto start_of = [&](uint32_t j) {
        return static_cast<uint64_t>(g.entry.offset) + static_cast<uint64_t>(j) * g.entry.width;
    };
    const uint32_t whole = rows_inside(g.entry, columns, glyph_rows, glyph_mem_size);
    copy_rows(at, row_length, glyph_mem + g.entry.offset, g.entry.width, whole, columns);
    uint32_t done = whole;
    for (; done < glyph_rows && start_of(done) < glyph_mem_size; ++done) {
        const uint32_t cut = static_cast<uint32_t>(glyph_mem_size - start_of(done));
        uint8_t* row = at + static_cast<size_t>(done) * row_length;
        memcpy(row, glyph_mem + start_of(done), cut);
        memset(row + cut, background, columns - cut);
    }
    fill_rows(at + static_cast<size_t>(done) * row_length, row_length, rows - done, columns, background);
}

// Writes the area's block of `rows` rows of `row_length` bytes, glyph by
// glyph, each byte once: every glyph's `advance` columns (compose_glyph_cell),
// and the background value past the pen, or everywhere for a hidden text.
// `cells` receives where each character went.
void compose_glyph_rows(const TextView& item, const FontResource& set, const PlacedText& text, uint8_t* block,
                        uint32_t rows, uint32_t row_length, uint8_t background, TextCells* cells) {
    cells->valid = false;
    if (!item.show) {
        memset(block, background, static_cast<size_t>(rows) * row_length);
        return;
    }
    uint32_t pen = 0;
    uint32_t i = 0;
    for (; i < text.count && pen < row_length; i++) {
        const PlacedGlyph& g = text.glyphs[i];
        const uint32_t columns = g.advance < row_length - pen ? g.advance : row_length - pen;
        cells->chars[i] = static_cast<unsigned char>(item.text[i]);
        cells->pen[i] = static_cast<int32_t>(pen);
        compose_glyph_cell(g, set, block + pen, columns, rows, row_length, background);
        pen += columns;
    }
    fill_rows(block + pen, row_length, rows, row_length - pen, background);
    // Every glyph drawn whole: the cells hold the whole text.
    if (i == text.count && pen == text.advances) {
        cells->count = i;
        cells->pen[i] = static_cast<int32_t>(pen);
        cells->pitch = row_length;
        cells->rows = rows;
        cells->valid = true;
    }
}

// When the area holds `cells`, a text of as many characters whose every
// glyph takes the same columns as the one it replaces, in a row of the same
// length, draws only the glyphs of the characters that changed, in place.
// Returns false when the text needs composing whole.
bool redraw_changed_glyphs(const TextView& item, const FontResource& set, const PlacedText& text, uint8_t* block,
                           uint32_t rows, uint32_t row_length, uint8_t background, TextCells* cells) {
    if (!cells->valid || cells->count != text.count || cells->pitch != row_length || cells->rows != rows) return false;
    uint32_t pen = 0;
    for (uint32_t i = 0; i < text.count; i++) {
        if (cells->pen[i] != static_cast<int32_t>(pen)) return false;
        pen += text.glyphs[i].advance;
    }
    if (cells->pen[text.count] != static_cast<int32_t>(pen)) return false;
    if (!item.show) return true;  // the background alone, as before
    for (uint32_t i = 0; i < text.count; i++) {
        const wchar_t c = static_cast<unsigned char>(item.text[i]);
        if (cells->chars[i] == c) continue;
        compose_glyph_cell(text.glyphs[i], set, block + cells->pen[i], text.glyphs[i].advance, rows, row_length,
                           background);
        cells->chars[i] = c;
    }
    return true;
}

void warn_moved_onto_right_edge(int stream, int area) {
    const OverlayArea& a = overlay_inserts[stream].areas[area];
    printf("****Waring Invalid off_x:%d w:%d s:%d a:%d, auto adjust\n,", a.start_x, a.width, stream, area);
}

// An area that would pass the stream's right edge is moved left to end on it,
// with the warning when `say`. Returns whether it was.
bool keep_inside_right_edge(int stream, int area, uint32_t stream_width, bool say) {
    OverlayArea& a = overlay_inserts[stream].areas[area];
    if (!passes_right_edge(a.start_x, a.width, stream_width)) return false;
    a.start_x = a.width > stream_width ? 0 : static_cast<uint16_t>(stream_width - a.width);
    if (say) warn_moved_onto_right_edge(stream, area);
    return true;
}

}  // namespace

int insert_string_ovlerylay_cpio_same_fastosd(int stream, int area, uint8_t* destination, const TextView& item,
                                              const FontResource& set, int res_index, const TextLook& look,
                                              uint32_t stream_width, uint32_t* size, uint32_t room,
                                              LogLevel log_level) {
    // The warning about an area moved onto the right edge is said on every
    // pass that draws it there; a quiet log says it when it is first moved.
    const bool repeat_warnings = log_level != LogLevel::kQuiet;
    // The same text from the same glyphs at the same place as on the stream's
    // last pass: its bytes and entry are still right.
    const TextAreaPlace place{set.font_index_mem.data(), static_cast<uint8_t>(res_index), nullptr, 0,
                              static_cast<uint32_t>(destination - overlay_buffer), stream_width};
    uint32_t kept_size = 0;
    bool warned = false;
    if (text_area_unchanged(stream, area, item, place, &kept_size, &warned)) {
        *size = kept_size;
        if (kept_size > room) return kAreaOverBudget;
        if (warned && repeat_warnings) warn_moved_onto_right_edge(stream, area);
        return 0;
    }
    // Only the text changed since the stream's last pass: the area still
    // holds that pass's glyphs, and the ones that stay are not copied again.
    const bool only_text_changed = text_area_differs_only_in_text(stream, area, item, place);
    const bool warned_before = area_memory(stream, area).warned;
    forget_text_area(stream, area);
    TextCells& glyph_cells = area_memory(stream, area).cells;

    const GlyphIndexEntry cell = glyph_index_entry(set.font_index_mem.data(), 0);
    PlacedText text;
    const int looked_up = look_up_glyphs(item, set, res_index, cell, &text, &area_memory(stream, area));
    if (looked_up != 0) return looked_up;

    const GlyphTextExtent extent = extent_of(text, cell);
    const uint32_t rows = extent.rows;
    const uint64_t row_length = extent.row_length;
    const uint64_t area_size = extent.size;
    if (area_size > room || !extent.fits_record) {
        *size = area_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(area_size);
        return kAreaOverBudget;
    }

    // The area fits the room left in the slot, so the glyphs are composed
    // straight into it.
    const uint8_t background = kTextPixels.background;
    if (only_text_changed &&
        redraw_changed_glyphs(item, set, text, destination, rows, static_cast<uint32_t>(row_length), background,
                              &glyph_cells)) {
        // The same columns and rows: the entry and the size are those kept.
        remember_text_area(stream, area, item, place, static_cast<uint32_t>(area_size), warned_before);
        *size = static_cast<uint32_t>(area_size);
        if (warned_before && repeat_warnings) warn_moved_onto_right_edge(stream, area);
        return 0;
    }
    compose_glyph_rows(item, set, text, destination, rows, static_cast<uint32_t>(row_length), background,
                       &glyph_cells);
    // The pen's end, rounded up to 4: the row length covers every advance,
    // so it fits.
    const uint16_t width = static_cast<uint16_t>(extent.width);

    uint32_t clut_offset = 0;
    build_string_clut(stream, area, look, background, &clut_offset);
    fill_area_entry(stream, area,
                    AreaPlacement{width, static_cast<uint16_t>(row_length), static_cast<uint16_t>(rows), item.x, item.y,
                                  clut_offset, destination});
    warned = keep_inside_right_edge(stream, area, stream_width, repeat_warnings || !warned_before);
    *size = static_cast<uint32_t>(area_size);
    remember_text_area(stream, area, item, place, *size, warned);
    return 0;
}

bool passes_right_edge(int32_t x, uint64_t width, uint32_t stream_width) {
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) + width > stream_width;
}

int glyph_text_extent(const TextView& item, const FontResource& set, int res_index, GlyphTextExtent* extent) {
    const GlyphIndexEntry cell = glyph_index_entry(set.font_index_mem.data(), 0);
    PlacedText text;
    const int missing = find_glyphs(item, set, res_index, cell, &text);
    if (missing >= 0) return missing;
    *extent = extent_of(text, cell);
    return -1;
}
