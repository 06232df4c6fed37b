// Pre-rendered glyph sets: one pair of files per supported stream resolution,
// read into memory on first use and kept until the daemon exits.
//
// A set is a glyph index ("<prefix>/Qirel_Res/ttf/<N>_f_i.bin") and a glyph
// memory ("<prefix>/Qirel_Res/ttf/<N>_f_m.bin"). The index is a sequence of
// 16-byte little-endian entries {code, offset, width, height}; only the first
// 67 are ever searched, and the first one's width and height are the set's
// cell. The memory holds each glyph as `height` rows of `width` bytes starting
// at `offset`; the bytes are opacities of the text colour.
#pragma once

#include <cstdint>

constexpr int kFontResourceCount = 4;
constexpr int kGlyphIndexEntrySize = 16;
constexpr int kGlyphIndexSearched = 67;
constexpr long kGlyphIndexMinBytes = kGlyphIndexEntrySize * kGlyphIndexSearched;  // 1072

// One loaded glyph set. The table owns both blocks of a loaded slot; text
// items only borrow the two pointers.
struct FontResource {
    char index_path[128];
    char mem_path[128];
    uint8_t* font_index_mem_addr;
    uint8_t* font_mem_addr;
    uint32_t font_index_size;  // byte lengths of the two blocks, handed to the
    uint32_t font_mem_size;    // text items with the pointers
    uint8_t res_index;
    uint8_t loaded;
};

extern FontResource font_resources[kFontResourceCount];

// One entry of a glyph index, decoded.
struct GlyphIndexEntry {
    uint32_t code;
    uint32_t offset;
    uint32_t width;
    uint32_t height;
};

// The number in the file names of resolution index 0 to 3 (3, 2, 1, 4), or -1.
int glyph_file_number(int res_index);

// Loads the glyph set of `res_index` (0 to 3) into the first free slot unless
// a slot already holds it. Returns 0 when the set is in memory, now or from an
// earlier call, and -1 after a message otherwise; on failure nothing stays
// allocated or open and the slot stays free, so the next call tries again.
// A set is refused when its index holds fewer than 67 entries or when one of
// those entries points outside the glyph memory.
int load_stream_font_resource_to_mem(int res_index);

// Frees the blocks of every loaded slot: pointers null, `loaded` 0.
void release_font_resources();

// Zeroes the whole table (start-up).
void clear_font_resources();

// Entry `i` (0 to 66) of a loaded glyph index.
GlyphIndexEntry glyph_index_entry(const uint8_t* index_mem, int i);

// Finds the first of the 67 searched entries whose code is `code`. Returns 0
// and fills `entry`, or -1 when the character is not in the set.
int find_glyph_entry(const uint8_t* index_mem, uint8_t code, GlyphIndexEntry* entry);

// Pixel columns the composition takes for character `code` of resolution
// index `res_index`: the cell width `cell_width`, or the resolution's own
// advance for "/", "0", "1", ":" and "W" ("0" at index 2 takes the glyph's own
// width less one, given as `glyph_width`).
uint32_t glyph_advance(int res_index, uint8_t code, uint32_t cell_width, uint32_t glyph_width);
