// SPDX-License-Identifier: MIT
//
// Pre-rendered glyph sets: one pair of files per supported stream resolution,
// read into memory on first use and kept until the daemon exits or one of
// its files changes.
//
// A set is a glyph index ("<prefix>/Qirel_Res/ttf/<N>_f_i.bin") and a glyph
// memory ("<prefix>/Qirel_Res/ttf/<N>_f_m.bin"). The index is a sequence of
// 16-byte little-endian entries {code, offset, width, height}; only the first
// 67 are ever searched, and the first one's width and height are the set's
// cell. The memory holds each glyph as `height` rows of `width` bytes starting
// at `offset`; the bytes are opacities of the text colour.
#pragma once

#include <cstdint>
#include <vector>

#include "overlay/resources/file_stamp.h"

constexpr int kFontResourceCount = 4;
constexpr int kGlyphIndexEntrySize = 16;
constexpr int kGlyphIndexSearched = 67;
constexpr long kGlyphIndexMinBytes = kGlyphIndexEntrySize * kGlyphIndexSearched;  // 1072

// For each byte code, the first of the 67 searched entries that holds it (-1:
// none), made once when the set is loaded, so that looking a character up
// does not search the index on every pass.
struct GlyphLookup {
    int8_t first_entry[256];
};

// One loaded glyph set. The table owns both blocks of a loaded slot; text
// items only borrow pointers into them.
struct FontResource {
    char index_path[128];
    char mem_path[128];
    std::vector<uint8_t> font_index_mem;  // the glyph index file's bytes
    std::vector<uint8_t> font_mem;        // the glyph memory file's bytes
    GlyphLookup lookup;                   // the searched entries by character code
    uint8_t res_index;
    uint8_t loaded;
    FileStamp index_stamp;                // both files as they were read
    FileStamp mem_stamp;
};

// One entry of a glyph index, decoded.
struct GlyphIndexEntry {
    uint32_t code;
    uint32_t offset;
    uint32_t width;
    uint32_t height;
};

// The number in the file names of resolution index 0 to 3 (3, 2, 1, 4), or -1.
int glyph_file_number(int res_index);

// Returned, silently, for a set whose files were read and refused before and
// have not changed since.
constexpr int kGlyphSetRefusedBefore = -2;

// Loads the glyph set of `res_index` (0 to 3), its files under the resource
// tree's root `prefix`, into the first free slot unless
// a slot already holds it. Returns 0 when the set is in memory, now or from an
// earlier call, and -1 after a message otherwise; on failure nothing stays
// allocated or open and the slot stays free, so the next call tries again.
// A set is refused when a file is empty or larger than 16 MiB, when its index
// holds fewer than 67 entries or when one of those entries points outside the
// glyph memory; a refused set is not read again until one of its files
// changes (size, modification time or inode): a file refused on its own until
// it changes, a pair whose entries point past the glyph memory until either
// changes. Until then the call returns kGlyphSetRefusedBefore at once. A
// missing file is tried again every time; `quiet` leaves out its message
// (the caller has said it already).
int load_stream_font_resource_to_mem(const char* prefix, int res_index, bool quiet = false);

// Frees every loaded set one of whose files changed (or went away) since it
// was read, so that the next use reads it again. Returns true when one was
// freed: the texts drawn from it must be drawn afresh.
bool check_glyph_set_files();

// The loaded set of resolution index `res_index` (the first slot that holds
// it), or null when none does.
const FontResource* loaded_glyph_set(int res_index);

// The four slots of the table, in order (tests look at them).
const FontResource& font_resource_slot(int slot);

// Frees the blocks of every loaded slot and marks it free, and forgets the
// refusals. The daemon calls
// it when it ends; tests call it between cases.
void release_font_resources();

// Entry `i` (0 to 66) of a loaded glyph index.
GlyphIndexEntry glyph_index_entry(const uint8_t* index_mem, int i);

// The lookup table of a loaded index (at least 67 entries): for each byte
// code, the first of the 67 searched entries whose code it is.
GlyphLookup make_glyph_lookup(const uint8_t* index_mem);

// Pixel columns the composition takes for character `code` of resolution
// index `res_index`: the cell width `cell_width`, or the resolution's own
// advance for "/", "0", "1", ":" and "W" ("0" at index 2 takes the glyph's own
// width less one, given as `glyph_width`).
uint32_t glyph_advance(int res_index, uint8_t code, uint32_t cell_width, uint32_t glyph_width);

// ---- Writing glyph sets (the glyph tool and the tests) ----

// The bytes of the two files of a set.
struct GlyphSetImage {
    std::vector<uint8_t> index;
    std::vector<uint8_t> memory;
};

// Appends one glyph: its index entry {code, offset, width, height}, the offset
// being the current end of the memory, and its `width` x `height` bytes, row
// by row.
void append_glyph(GlyphSetImage* set, uint32_t code, uint32_t width, uint32_t height, const uint8_t* pixels);

// Pads the index with copies of its first entry up to the 67 entries that the
// composition searches.
void pad_glyph_index(GlyphSetImage* set);
