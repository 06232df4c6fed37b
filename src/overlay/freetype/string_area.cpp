// SPDX-License-Identifier: MIT

#include "overlay/freetype/string_area.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "core/stamp_config.h"
#include "overlay/buffer/area_result.h"
#include "overlay/resources/file_stamp.h"
#include "overlay/freetype/freetype_layout.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/text/text_clut.h"
#include "overlay/buffer/text_memory.h"
#include "platform/platform.h"
#include "text2bitmap.h"

namespace {

// At most this many characters of a text are rendered; the wide buffer holds
// them and a terminating zero.
constexpr size_t kMaxWideChars = 254;
// Size the font opens at when an item gives none.
constexpr uint32_t kDefaultPixelSize = 32;

// The text as wide characters, terminated. Returns false for a byte sequence
// the current locale cannot convert.
// A temperature reading is drawn with its unit after the number. The unit
// is added as wide characters, so that it needs no particular locale.
void append_reading_unit(const TextItem* item, wchar_t (&wide)[kMaxWideChars + 1]) {
    const wchar_t* unit = freetype_reading_unit(item);
    if (unit == nullptr) return;
    size_t length = wcslen(wide);
    for (; *unit != L'\0' && length < kMaxWideChars; ++unit) wide[length++] = *unit;
    wide[length] = L'\0';
}

// Decodes well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF) into at most kMaxWideChars characters. Returns false for
// anything else.
bool utf8_to_wide(const char* text, wchar_t (&wide)[kMaxWideChars + 1]) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t count = 0;
    while (*p != 0 && count < kMaxWideChars) {
        uint32_t code = *p;
        int more = 0;
        uint32_t least = 0;
        if (code < 0x80) {
            more = 0;
        } else if ((code & 0xE0) == 0xC0) {
            more = 1, code &= 0x1F, least = 0x80;
        } else if ((code & 0xF0) == 0xE0) {
            more = 2, code &= 0x0F, least = 0x800;
        } else if ((code & 0xF8) == 0xF0) {
            more = 3, code &= 0x07, least = 0x10000;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = (code << 6) | (*p & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        wide[count++] = static_cast<wchar_t>(code);
    }
    wide[count] = L'\0';
    return true;
}

bool char_to_wchar(const TextItem* item, wchar_t (&wide)[kMaxWideChars + 1]) {
    // The field is written with a bound everywhere, but a copy with a sure
    // terminator keeps the conversion inside it whatever the field holds.
    char text[sizeof item->text + 1];
    memcpy(text, item->text, sizeof item->text);
    text[sizeof item->text] = '\0';
    const size_t count = mbstowcs(wide, text, kMaxWideChars);
    if (count != static_cast<size_t>(-1)) {
        wide[count] = L'\0';
        return true;
    }
    // A camera started without a locale (the "C" one) cannot read a name
    // written in UTF-8, as the configuration file's are: read it as UTF-8.
    return utf8_to_wide(text, wide);
}

// The font and size the library renders with now, and the ones it refused.
struct FontChoice {
    char path[sizeof FontAttribute::font_path];
    uint32_t pixel_size;
};

bool same_font(const FontChoice& a, const FontChoice& b) {
    return a.pixel_size == b.pixel_size && strncmp(a.path, b.path, sizeof a.path) == 0;
}

bool locale_taken = false;

FontChoice font_in_force{};
// The item's path as written, before the platform placed it.
char font_in_force_asked[sizeof TextItem::font_path];
bool font_chosen = false;
// The font file as it was when it was put in force.
FileStamp font_in_force_stamp{};

// A font file that cannot be set is not tried again, at any size, while it
// stays as it was (missing, not a regular file, or the same broken file): it
// costs its messages once, not on every pass and stream, and is tried again
// as soon as the file appears or changes. Few fonts are ever asked for; the
// oldest refusal makes room for a new one.
struct RefusedFont {
    char path[sizeof FontAttribute::font_path];
    FileStamp stamp;
};
constexpr int kRememberedRefusals = 8;
RefusedFont refused_fonts[kRememberedRefusals];
int refused_count = 0;

// Returned by text_set_font for a font refused before and unchanged since.
constexpr int kFontRefusedBefore = -2;

bool refused_before(const FontChoice& want) {
    for (int i = 0; i < refused_count && i < kRememberedRefusals; ++i) {
        RefusedFont& r = refused_fonts[i];
        if (strncmp(r.path, want.path, sizeof r.path) != 0) continue;
        if (same_stamp(r.stamp, stamp_of_host_path(want.path))) return true;
        r.path[0] = '\0';  // the file changed: try it again
    }
    return false;
}

// The library's stroke radius is pixel_size x strength / 64 pixels: the
// strength that gives at least the configured outline width.
int32_t outline_strength(uint32_t pixel_size) {
    const uint32_t width = g_stamp_config.outline_width;
    if (width == 0 || pixel_size == 0) return 0;
    return static_cast<int32_t>((width * 64 + pixel_size - 1) / pixel_size);
}

// Puts the item's font at the item's size in force in the library, unless it
// already is. Every stream renders its texts at the size its resolution's
// layout gives, so the size changes whenever a stream of another size comes
// next. Returns -1 when the library refuses the font (its message printed),
// or kFontRefusedBefore, silently, when it refused the same unchanged file
// before.
int text_set_font(TextItem* item) {
    const uint32_t pixel_size = item->font_size != 0 ? item->font_size : kDefaultPixelSize;
    // The same path and size as the font in force: nothing to resolve or set.
    if (font_chosen && font_in_force.pixel_size == pixel_size &&
        strncmp(font_in_force_asked, item->font_path, sizeof item->font_path) == 0)
        return 0;
    FontChoice want{};
    char font_path[sizeof item->font_path + 1];
    snprintf(font_path, sizeof font_path, "%.*s", static_cast<int>(sizeof item->font_path), item->font_path);
    // FreeType opens the file itself: hand it the path where the platform
    // keeps the camera's files. A path too long for the field is cut, and
    // the library then reports the file it cannot open.
    platform_file_path(font_path, want.path, sizeof want.path);
    want.pixel_size = pixel_size;
    if (font_chosen && same_font(font_in_force, want)) return 0;
    if (refused_before(want)) return kFontRefusedBefore;

    item->font_attr_set = 1;
    FontAttribute attr{};
    memcpy(attr.font_path, want.path, sizeof attr.font_path);
    attr.pixel_size = want.pixel_size;
    attr.outline_strength = outline_strength(want.pixel_size);
    // Stamped before the library reads it: a file that changes meanwhile is
    // read again.
    const FileStamp stamp = watched_stamp_of_host_path(want.path);
    if (text2bitmap_set_font_attribute(&attr) < 0) {
        RefusedFont& refusal = refused_fonts[refused_count++ % kRememberedRefusals];
        memcpy(refusal.path, want.path, sizeof refusal.path);
        refusal.stamp = stamp;
        font_chosen = false;  // whatever the library holds now, it is not a font we asked for
        return -1;
    }
    if (!font_chosen || strncmp(font_in_force.path, want.path, sizeof want.path) != 0) font_in_force_stamp = stamp;
    font_in_force = want;
    memcpy(font_in_force_asked, item->font_path, sizeof font_in_force_asked);
    font_chosen = true;
    return 0;
}

// Where each character of a text area's last text was drawn, when that text
// fit on one line: the next text of the area, the same but for some of its
// characters (the time, each second), is drawn again only from the first
// character that changed.
struct LaidOutText {
    bool valid = false;
    uint32_t pitch = 0;
    uint32_t rows = 0;
    int32_t line_height = 0;
    size_t count = 0;
    wchar_t chars[kMaxWideChars + 1] = {};
    int32_t pen[kMaxWideChars + 1] = {};  // where character i starts; pen[count] is the end
};

LaidOutText laid_out[kStreamCount][kOverlayAreaCount];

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

void report_insert_failure(const TextItem* item) {
    printf("---->%s:%d text_string_convert error!!!\n", "insert_string_ovlerylay_new_cpio", 1348);
    printf("Insert str overlay failed, str:%.*s pos(%d, %d)\n", static_cast<int>(sizeof item->text), item->text,
           item->x, item->y);
}

// A block of `pitch` x `rows` bytes of the background value. Returns false
// after the system's message when there is no memory for it.
bool prepare_block(uint32_t pitch, uint32_t rows, std::vector<uint8_t>* block) {
    try {
        block->assign(static_cast<size_t>(pitch) * rows, g_settings.text_pixel_type.background);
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
// messages when the library refuses a character.
// When `cells` is given it receives where each character went, and is
// left invalid for a text that took more than one line.
bool lay_out_characters(const wchar_t* wide, uint8_t* block, uint32_t pitch, int32_t height4, int32_t line_height,
                        LaidOutText* cells) {
    int32_t pen_x = 0;
    int32_t line_top = 0;
    uint8_t* line = block;
    if (cells != nullptr) cells->valid = false;
    size_t index = 0;
    for (const wchar_t* c = wide; *c != L'\0'; ++c, ++index) {
        if (cells != nullptr) {
            cells->chars[index] = *c;
            cells->pen[index] = pen_x;
        }
        if (pen_x > static_cast<int32_t>(pitch)) {
            if (cells != nullptr) cells = nullptr;  // a second line: not kept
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
    if (cells != nullptr) {
        cells->count = index;
        cells->pen[index] = pen_x;
        cells->pitch = pitch;
        cells->line_height = line_height;
        cells->valid = true;
    }
    return true;
}

// Draws `wide` into `block` where the text that `cells` describes was drawn,
// from the first character that differs (less the cells a glyph may reach
// into): the columns from that character's pen on are cleared and drawn
// again; the ones before it are not touched and must not be copied. Returns the first column drawn again, or -1
// when the text needs drawing whole (it would take a second line, or the
// library refused a character, which the whole drawing then says).
int32_t redraw_changed_cells(const wchar_t* wide, uint8_t* block, uint32_t pitch, uint32_t rows, LaidOutText* cells) {
    size_t first = 0;
    while (first < cells->count && wide[first] != L'\0' && wide[first] == cells->chars[first]) ++first;
    const int32_t from_column = cells->pen[first];
    if (from_column > static_cast<int32_t>(pitch)) return -1;
    const uint8_t background = g_settings.text_pixel_type.background;
    for (uint32_t row = 0; row < rows; ++row)
        memset(block + static_cast<size_t>(row) * pitch + from_column, background, pitch - static_cast<uint32_t>(from_column));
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

void describe_text_bitmap(TextItem* item, const TextBox& box) {
    TextBitmap& bitmap = item->bitmap;
    bitmap.width = box.w;
    bitmap.height = box.h;
    bitmap.offset_x = 0;
    bitmap.offset_y = 0;
    bitmap.text_width = box.w;
    bitmap.text_height = box.h;
    bitmap.data = nullptr;
}

}  // namespace

namespace {

// text_string_convert, with where the characters went kept in `cells` when it
// is given; when `cells` still describes the block's last text (`reuse`), only
// the characters from the first change on are drawn again and
// `*first_column` receives the first column that changed (else 0).
int convert_text(TextItem* item, TextBox& box, std::vector<uint8_t>* block, LaidOutText* cells, bool reuse,
                 uint32_t* first_column) {
    *first_column = 0;
    // The texts' characters are read in the environment's locale, taken once:
    // setting it costs more than converting a text.
    if (!locale_taken) {
        setlocale(LC_ALL, "");
        locale_taken = true;
    }
    wchar_t wide[kMaxWideChars + 1];
    if (!char_to_wchar(item, wide)) {
        printf("---->%s:%d char_to_wchar error\n", "text_string_convert", 928);
        return -1;
    }
    append_reading_unit(item, wide);

    box.w = align_width(box.w);
    box.h = align_height(box.h);
    const int32_t line_height = item->font_size * 3 / 2;
    // The library may fill a whole line below a line top; the first line
    // always starts, so the block holds it even when it is taller than the
    // box. Rows past the box are never copied into the area.
    const uint32_t rows = static_cast<uint32_t>(line_height > box.h ? line_height : box.h);
    // Only the columns from the first change on are copied into the area, and
    // they are cleared before they are drawn: what the shared block held
    // before does not matter, only that it is large enough (then resizing it
    // allocates nothing).
    const size_t block_size = static_cast<size_t>(box.w) * rows;
    reuse = reuse && cells != nullptr && cells->valid && cells->pitch == box.w && cells->rows == rows &&
            cells->line_height == line_height && block->capacity() >= block_size;
    if (reuse) block->resize(block_size);
    if (!reuse && !prepare_block(box.w, rows, block)) return -1;
    const int font = text_set_font(item);
    if (font == kFontRefusedBefore) return kAreaRefusedBefore;
    if (font < 0) {
        printf("---->%s:%d text_set_font error\n", "text_string_convert", 958);
        return -1;
    }
    if (reuse) {
        const int32_t from = redraw_changed_cells(wide, block->data(), box.w, rows, cells);
        if (from >= 0) {
            *first_column = static_cast<uint32_t>(from);
            describe_text_bitmap(item, box);
            return 0;
        }
        if (!prepare_block(box.w, rows, block)) return -1;  // drawn whole after all
    }
    if (!lay_out_characters(wide, block->data(), box.w, box.h, line_height, cells)) return -1;
    if (cells != nullptr) cells->rows = rows;
    describe_text_bitmap(item, box);
    return 0;
}

}  // namespace

int text_string_convert(TextItem* item, TextBox& box, std::vector<uint8_t>* block) {
    uint32_t first_column = 0;
    return convert_text(item, box, block, nullptr, false, &first_column);
}

int insert_string_ovlerylay_new_cpio(int stream, int area, TextItem* item, uint8_t* destination,
                                     uint32_t* size, uint32_t room) {
    if (stream < 0 || stream >= kStreamCount || area < 0 || area >= kOverlayAreaCount || destination == nullptr ||
        overlay_buffer == nullptr) {
        printf("Text %.*s cannot be placed in area %d of stream %d\n", static_cast<int>(sizeof item->text),
               item->text, area, stream);
        return -1;
    }
    // The same text in the same font, size and box at the same place as on
    // the stream's last pass: its bytes and entry are still right.
    const TextAreaPlace place{nullptr, static_cast<uint32_t>(destination - overlay_buffer), 0};
    uint32_t kept_size = 0;
    bool warned = false;
    if (text_area_unchanged(stream, area, item, place, &kept_size, &warned)) {
        *size = kept_size;
        return kept_size > room ? kAreaOverBudget : 0;
    }
    // Only the text changed since the stream's last pass: the area still
    // holds that pass's text, and the characters up to the first change stay.
    const bool only_text_changed = text_area_differs_only_in_text(stream, area, *item, place);
    forget_text_area(stream, area);
    LaidOutText& cells = laid_out[stream][area];

    TextBox box{static_cast<uint16_t>(item->x), static_cast<uint16_t>(item->y), static_cast<uint16_t>(item->w),
                static_cast<uint16_t>(item->h)};
    std::vector<uint8_t>& block = scratch_block();
    uint32_t first_column = 0;
    const int converted = convert_text(item, box, &block, &cells, only_text_changed, &first_column);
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
    build_string_clut(stream, area, item->color, g_settings.text_pixel_type.background, &clut_offset);
    item->bitmap.data = block.data();
    if (first_column == 0) {
        memcpy(destination, block.data(), area_size);
    } else {
        // The rows of the changed cells only.
        for (uint32_t row = 0; row < box.h; ++row) {
            const size_t at = static_cast<size_t>(row) * box.w + first_column;
            memcpy(destination + at, block.data() + at, box.w - first_column);
        }
    }
    item->bitmap.data = nullptr;
    fill_area_entry(stream, area, AreaPlacement{box.w, box.w, box.h, box.x, box.y, clut_offset, destination});
    remember_text_area(stream, area, *item, place, area_size, false);

    *size = area_size;
    return 0;
}

bool check_font_file() {
    if (!font_chosen || same_stamp(font_in_force_stamp, watched_stamp_of_host_path(font_in_force.path))) return false;
    // The library keeps the face it opened: start it afresh so that the file
    // is opened and read again, its cached glyphs gone with it.
    text2bitmap_lib_deinit();
    text2bitmap_lib_init(&g_settings.text_pixel_type);
    font_in_force = FontChoice{};
    font_chosen = false;
    return true;
}

void string_area_reset() {
    for (auto& stream : laid_out)
        for (LaidOutText& cells : stream) cells.valid = false;
    locale_taken = false;
    font_in_force = FontChoice{};
    font_chosen = false;
    font_in_force_stamp = FileStamp{};
    refused_count = 0;
}
