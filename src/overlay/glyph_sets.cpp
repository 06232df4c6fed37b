/*
 * Loads pre-rendered glyph sets into a table of four slots and answers lookups into them. A load
 * builds both file paths from the prefix and the set's number. It reads each file whole and checks
 * that the index holds the 67 searched entries, each inside the glyph memory. Only then does it
 * fill a free slot, which owns both blocks until release_font_resources frees them. Lookups decode
 * little-endian entries straight from a loaded index, and glyph_advance gives the columns the
 * composition moves by per character.
 */
#include "overlay/glyph_sets.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "control/settings.h"
#include "platform/platform.h"

FontResource font_resources[kFontResourceCount];

namespace {

using FileHolder = std::unique_ptr<FILE, decltype(&fclose)>;

// Byte 0 is the lowest: the bytes 0x10 0x02 0x00 0x00 give 0x210, that is 528.
uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads a whole file into a new block. Returns 0 with the block and its size,
// or -1 after the message; the file is closed and the block released on every
// way out.
int read_whole_file(const char* path, std::unique_ptr<uint8_t[]>* block, long* size) {
    // The holder's deleter runs only for a non-null handle and closes the file on each return
    // below.
    FileHolder file(platform_fopen(path, "rb"), &fclose);
    if (!file) {
        fprintf(stderr, "Error open file %s\n", path);
        return -1;
    }
    long length = -1;
    if (fseek(file.get(), 0, SEEK_END) == 0) length = ftell(file.get());
    if (length < 0 || fseek(file.get(), 0, SEEK_SET) != 0) {
        printf("Read %s error\n", path);
        return -1;
    }
    // Sizes are kept in 32 bits; a larger block is refused like a failed allocation.
    std::unique_ptr<uint8_t[]> buf;
    if (static_cast<unsigned long>(length) <= 0xFFFFFFFFUL)
        buf.reset(new (std::nothrow) uint8_t[length > 0 ? length : 1]);
    if (!buf) {
        printf("Allocate buf for %s failed.\n", path);
        return -1;
    }
    // An empty file delivers nothing, which counts as a failed read.
    if (length == 0 || fread(buf.get(), 1, static_cast<size_t>(length), file.get()) !=
                           static_cast<size_t>(length)) {
        printf("Read %s error\n", path);
        return -1;
    }
    *block = std::move(buf);
    *size = length;
    return 0;
}

// The composition copies rows of the searched entries straight out of the
// glyph memory, and only this loader knows how long that memory is, so an
// entry that reaches past its end refuses the whole set here.
int check_entries_inside(const uint8_t* index_mem, const char* index_path, long mem_size,
                         const char* mem_path) {
    for (int i = 0; i < kGlyphIndexSearched; ++i) {
        GlyphIndexEntry e = glyph_index_entry(index_mem, i);
        // Each factor is below 2^32, so neither the product nor the sum wraps.
        uint64_t end = static_cast<uint64_t>(e.offset) +
                       static_cast<uint64_t>(e.width) * static_cast<uint64_t>(e.height);
        if (end > static_cast<uint64_t>(mem_size)) {
            printf("Glyph entry %d of %s ends at byte %llu, past the %ld bytes of %s\n", i,
                   index_path, static_cast<unsigned long long>(end), mem_size, mem_path);
            return -1;
        }
    }
    return 0;
}

}  // namespace

int glyph_file_number(int res_index) {
    static const int numbers[kFontResourceCount] = {3, 2, 1, 4};
    if (res_index < 0 || res_index >= kFontResourceCount) return -1;
    return numbers[res_index];
}

int load_stream_font_resource_to_mem(int res_index) {
    // The unsigned cast turns a negative index into a large value, so this one test refuses both
    // ends of the range.
    if (static_cast<unsigned>(res_index) > 3) {
        printf("res_index:%d invalid\n", res_index);
        return -1;
    }
    // A set already in memory is reused as it is, even if the prefix path has changed since it was
    // read.
    for (const FontResource& slot : font_resources) {
        if (slot.loaded == 1 && slot.res_index == res_index) return 0;
    }
    FontResource* slot = nullptr;
    for (FontResource& candidate : font_resources) {
        if (candidate.loaded == 0) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) {
        printf("Not enough space to store font info for res_flag:%d\n", res_index);
        return -1;
    }

    const int number = glyph_file_number(res_index);
    const char* prefix = g_settings.qirel_prefix_path;
    char index_path[64];
    char mem_path[64];
    int n1 = snprintf(index_path, sizeof index_path, "%s/Qirel_Res/ttf/%d_f_i.bin", prefix, number);
    int n2 = snprintf(mem_path, sizeof mem_path, "%s/Qirel_Res/ttf/%d_f_m.bin", prefix, number);
    // snprintf returns the full length it wanted, so a value of 64 or more means the path was cut,
    // and it is refused.
    if (n1 < 0 || n2 < 0 || n1 >= static_cast<int>(sizeof index_path) ||
        n2 >= static_cast<int>(sizeof mem_path)) {
        printf("Glyph file path under %s is longer than %d characters\n", prefix,
               static_cast<int>(sizeof index_path) - 1);
        return -1;
    }

    std::unique_ptr<uint8_t[]> index_mem;
    long index_size = 0;
    if (read_whole_file(index_path, &index_mem, &index_size) != 0) return -1;
    // The composition searches 67 entries without knowing the file's length.
    if (index_size < kGlyphIndexMinBytes) {
        printf("Glyph index %s holds %ld bytes, fewer than the %ld of %d entries\n", index_path,
               index_size, kGlyphIndexMinBytes, kGlyphIndexSearched);
        return -1;
    }
    std::unique_ptr<uint8_t[]> glyph_mem;
    long mem_size = 0;
    if (read_whole_file(mem_path, &glyph_mem, &mem_size) != 0) return -1;
    // Every return up to this point leaves the slot with loaded 0, and the unique_ptrs free
    // whichever blocks were read.
    if (check_entries_inside(index_mem.get(), index_path, mem_size, mem_path) != 0) return -1;

    slot->res_index = static_cast<uint8_t>(res_index);
    snprintf(slot->index_path, sizeof slot->index_path, "%s", index_path);
    snprintf(slot->mem_path, sizeof slot->mem_path, "%s", mem_path);
    // release hands both blocks to the table; release_font_resources frees them with delete[],
    // matching the new[] in read_whole_file.
    slot->font_index_mem_addr = index_mem.release();
    slot->font_mem_addr = glyph_mem.release();
    // Both sizes fit because read_whole_file refused anything above 0xFFFFFFFF bytes.
    slot->font_index_size = static_cast<uint32_t>(index_size);
    slot->font_mem_size = static_cast<uint32_t>(mem_size);
    slot->loaded = 1;
    return 0;
}

void release_font_resources() {
    for (FontResource& slot : font_resources) {
        // Paths and res_index are left in place; loaded 0 alone marks the slot free for the next
        // load.
        if (slot.loaded == 0) continue;
        delete[] slot.font_index_mem_addr;
        delete[] slot.font_mem_addr;
        slot.font_index_mem_addr = nullptr;
        slot.font_mem_addr = nullptr;
        slot.font_index_size = 0;
        slot.font_mem_size = 0;
        slot.loaded = 0;
    }
}

// Zeroes the pointers without freeing them, so it belongs before any set is loaded or after
// release_font_resources.
void clear_font_resources() { memset(font_resources, 0, sizeof font_resources); }

GlyphIndexEntry glyph_index_entry(const uint8_t* index_mem, int i) {
    // Entry 2, for example, is read from bytes 32 to 47 as code, offset, width and height.
    const uint8_t* p = index_mem + static_cast<size_t>(i) * kGlyphIndexEntrySize;
    return GlyphIndexEntry{read_le32(p), read_le32(p + 4), read_le32(p + 8), read_le32(p + 12)};
}

int find_glyph_entry(const uint8_t* index_mem, uint8_t code, GlyphIndexEntry* entry) {
    for (int i = 0; i < kGlyphIndexSearched; ++i) {
        // The first matching entry wins; the uint8_t code is widened, so an entry whose code is
        // above 255 never matches.
        GlyphIndexEntry e = glyph_index_entry(index_mem, i);
        if (e.code == code) {
            *entry = e;
            return 0;
        }
    }
    return -1;
}

uint32_t glyph_advance(int res_index, uint8_t code, uint32_t cell_width, uint32_t glyph_width) {
    // Columns per resolution index for "/", "1", ":" and "W"; "0" is handled below.
    static const uint32_t slash[kFontResourceCount] = {10, 8, 5, 8};
    static const uint32_t one[kFontResourceCount] = {16, 10, 8, 20};
    static const uint32_t colon[kFontResourceCount] = {6, 4, 4, 8};
    static const uint32_t wide_w[kFontResourceCount] = {22, 15, 12, 26};
    // An index outside 0 to 3 falls back to the cell width for every character.
    if (res_index < 0 || res_index >= kFontResourceCount) return cell_width;
    switch (code) {
    case '/': return slash[res_index];
    case '1': return one[res_index];
    case ':': return colon[res_index];
    case 'W': return wide_w[res_index];
    case '0':
        // At index 2 a zero-width "0" yields 0 instead of wrapping the unsigned subtraction; the
        // other indices use the cell width.
        if (res_index == 2) return glyph_width > 0 ? glyph_width - 1 : 0;
        return cell_width;
    default: return cell_width;
    }
}
