// SPDX-License-Identifier: MIT
//
// Inside the text-to-bitmap library: its one process-wide state and the
// steps that the public operations share. Not part of the public interface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_IMAGE_H

#include "text2bitmap.h"

// Pixel sizes kept ready on the open face: each has its own FreeType size
// object, so that switching between them only activates one.
constexpr int kMaxFaceSizes = 4;

// One pixel size of the open face.
struct FaceSize {
    uint32_t pixel_size; // as the caller asked for it
    FT_Size size;        // owned by the face
    uint32_t sized;      // 1 once FreeType accepted the pixel size on it
    uint64_t last_use;   // larger is more recent
};

// The library's whole state, zero at program start.
struct Text2BitmapState {
    FontAttribute font;    // attributes of the current face
    FT_Face face;          // current face, null when none is open
    FT_Library library;    // FreeType handle while started
    PixelValues pixels;    // values written into bitmaps
    uint32_t initialised;  // 1 between a successful init and the deinit
    uint32_t font_set;     // 1 while a face is open and sized
    int32_t shear;         // slant shear in force on the face (16.16); 0 upright
    char face_path[128];   // file the open face was read from
    // The font file's bytes, which the face reads from: the file itself may
    // be emptied or replaced at any time without touching the open face.
    std::vector<unsigned char> face_data;
    FT_Size fresh_size;    // the size object the face came with, until a pixel size takes it
    FaceSize sizes[kMaxFaceSizes];
    int32_t size_count;
    uint64_t size_clock;
    // Counted for tests and benchmarks: files opened as faces, glyphs loaded.
    uint64_t faces_opened;
    uint64_t glyphs_loaded;
};

extern Text2BitmapState g_text2bitmap;

// 26.6 value to whole pixels, rounding towards minus infinity.
inline int32_t pixels_from_26_6(FT_Pos value) { return static_cast<int32_t>(value >> 6); }

// ---- Slant ----

// Horizontal shear, in 16.16, that leans a glyph by italic_percent / 100.
int32_t slant_shear(int32_t italic_percent);

// Sets the shear on the face; it stays there until another shear is set or
// text2bitmap_set_font_attribute takes it off.
void set_slant(FT_Face face, int32_t italic_percent);

// Leans the current face by italic_percent / 100 unless that shear is
// already in force, and records it as the shear in force.
void apply_slant(int32_t italic_percent);

// ---- The open face ----

// Reads the font file into memory (only a regular file, without blocking,
// at most 64 MiB) and opens it from there as the current face (no pixel size
// chosen yet), remembering its path. Returns FreeType's error, leaving no
// face, on failure; a file that is not a regular file or is too large is
// said here.
FT_Error open_face(const char* path);

// Closes the current face, its sizes and every glyph cached from it.
// Returns FreeType's error (the face is then kept) or 0.
FT_Error close_face();

// Takes any slant off the current face, which a newly opened face has not.
void reset_face_transform();

// Makes pixel_size the face's size in force, with its own size object:
// one kept from an earlier call is only activated. Returns FreeType's error
// when the size is refused (the face then has a size object in force that
// no size was set on, as a newly opened face has) or 0.
FT_Error use_pixel_size(uint32_t pixel_size);

// ---- Emboldening ----

// Grows the loaded glyph by x_strength in width and y_strength in height
// (26.6) and corrects its metrics by the growth actually reached. Returns 0,
// -1 for a slot that holds neither an outline nor a bitmap,
// FT_Err_Invalid_Argument for an outline with contours but no orientation,
// or FreeType's error for a bitmap.
int embolden_glyph(FT_GlyphSlot slot, int32_t x_strength, int32_t y_strength);

// ---- Span lists and the outlined rendering ----

// One horizontal run of pixels reported by the rasteriser; y counts upwards
// from the first pixel row above the baseline.
struct SpanNode {
    int32_t x;
    int32_t y;
    uint32_t length;
    uint32_t coverage;
    SpanNode* next;
};

// Nodes are taken from blocks of this many, so that a glyph's thousands of
// spans cost a few allocations rather than one each.
constexpr int kSpanNodesPerBlock = 256;

struct SpanBlock {
    SpanBlock* next;
    int used;
    SpanNode nodes[kSpanNodesPerBlock];
};

// A chain of spans that starts with an empty head node. The tail is kept so
// that each span is appended without walking the chain. When a node cannot be
// had, collecting stops, the chain stays whole and `incomplete` is set.
struct SpanList {
    SpanNode* head = nullptr;
    SpanNode* tail = nullptr;
    bool incomplete = false;
    SpanBlock* blocks = nullptr;  // newest first; the nodes live there

    SpanList() = default;
    SpanList(const SpanList&) = delete;
    SpanList& operator=(const SpanList&) = delete;
    ~SpanList();

    // Takes the empty head; false when there is no memory for it.
    bool start();
    // A new node with every field zero, or null when none can be had.
    SpanNode* new_node();
};

// FreeType's gray-span callback; user is the SpanList to extend.
void collect_spans(int y, int count, const FT_Span* spans, void* user);

// Draws the glyph in the current face's slot (an outline glyph) with a stroked
// border of radius pixel_size * outline_strength (26.6): border pixels carry
// the outline pixel value, body pixels their coverage raised above it, the
// rest the background value. Returns width * rows bytes, row 0 at the top, or
// null (out-parameters untouched) when no bitmap can be made. When given,
// *repeatable is cleared if a step failed in a way that another attempt
// might not (memory, a refused stroke): the result must then not be kept.
std::unique_ptr<uint8_t[]> render_outlined_glyph(int32_t outline_strength, int32_t* width,
                                                 int32_t* rows, bool* repeatable = nullptr);

// Test hooks: after `count` more span nodes (heads included) every further
// node fails as if memory had run out; a negative count lifts the limit. The
// counter reports the nodes taken since the last call to the hook.
void span_nodes_fail_after(long count);
long span_nodes_allocated();

// ---- Loading and rendering one glyph ----

// Loads the glyph with this index into the current face's slot (outlines
// only) and emboldens it as the current attributes ask. Prints
// "Load Glyph error!" and returns -1 when the glyph will not load. When
// given, *repeatable is cleared if emboldening failed.
int load_styled_glyph(FT_UInt glyph_index, bool* repeatable = nullptr);

// The pixels a glyph is copied from: an outlined bitmap made for it (owned
// here), the slot's own bitmap (owned by FreeType) or a cached glyph's bytes.
struct GlyphSource {
    std::unique_ptr<uint8_t[]> owned;
    const uint8_t* pixels = nullptr;
    int32_t stride = 0;    // bytes per source row; 0 or less means nothing to copy
    int32_t rows = 0;      // rows the source really holds
    bool outlined = false; // an outlined bitmap: its rows replace the metric height

    // Source byte at (row, col), 0 outside the source.
    uint8_t at(int64_t row, int64_t col) const {
        if (pixels == nullptr || row < 0 || row >= rows || col < 0 || col >= stride) return 0;
        return pixels[row * stride + col];
    }
};

// Renders the loaded glyph: with a stroked border when the attributes ask for
// an outline and the slot holds an outline glyph, otherwise anti-aliased into
// the slot's own bitmap. *repeatable as for render_outlined_glyph; a refused
// anti-aliased rendering clears it too.
GlyphSource render_glyph_source(bool* repeatable = nullptr);

// A glyph's metrics in whole pixels.
struct GlyphMetrics {
    int32_t rows;      // metric height
    int32_t width;     // metric width
    int32_t bearing_x;
    int32_t bearing_y;
    int32_t advance_x;
    int32_t advance_v;
};

// ---- The glyph cache ----

// What a rendered glyph depends on besides the face: its character code, the
// pixel size, the outline strength in effect (0 in monochrome mode, which
// draws no outline), the bold strengths and the slant shear in force.
struct GlyphKey {
    uint32_t code;
    uint32_t pixel_size;
    int32_t outline_strength;
    int32_t bold_vertical;
    int32_t bold_horizontal;
    int32_t shear;

    bool operator==(const GlyphKey& o) const {
        return code == o.code && pixel_size == o.pixel_size && outline_strength == o.outline_strength &&
               bold_vertical == o.bold_vertical && bold_horizontal == o.bold_horizontal && shear == o.shear;
    }
};

// A rendered glyph kept in the cache: its metrics, its source bytes and, for
// every source row, the runs of nonzero bytes (first column, column past the
// end), which are the only bytes a conversion writes.
struct CachedGlyph {
    GlyphKey key;
    CachedGlyph* newer; // least-recently-used list
    CachedGlyph* older;
    size_t bytes;       // of this allocation, header included
    GlyphMetrics metrics;
    int32_t stride;     // as GlyphSource
    int32_t rows;
    bool outlined;
    const uint8_t* pixels;     // stride * rows bytes, null when nothing to copy
    const uint32_t* row_runs;  // rows + 1 indices into runs: row r has runs [row_runs[r], row_runs[r + 1])
    const uint16_t* runs;      // pairs of first column and column past the end
};

// The cache's bound: glyph data (header, bytes and runs of every glyph) is
// kept within kGlyphCacheBytes and kMaxCachedGlyphs; a glyph needing more than
// kMaxCachedGlyphBytes is rendered every time. The least recently used glyphs
// make room for new ones. The index is a fixed table of kGlyphCacheSlots
// pointers outside the heap.
constexpr size_t kGlyphCacheBytes = 384 * 1024;
constexpr size_t kMaxCachedGlyphBytes = kGlyphCacheBytes / 4;
constexpr int kMaxCachedGlyphs = 1024;
constexpr int kGlyphCacheSlots = 2 * kMaxCachedGlyphs;

// A glyph ready to be copied: one from the cache (`cached` set, `src` a view
// of its bytes, valid until the next glyph is rendered) or one rendered for
// this call alone.
struct Glyph {
    GlyphMetrics metrics = {};
    GlyphSource src;
    const CachedGlyph* cached = nullptr;
};

// The glyph of `code` with the current attributes and the slant in force:
// from the cache when it is there, otherwise loaded and rendered, and kept
// when the cache is on, the face is sized and every step of the rendering
// succeeded. Returns -1 (after "Load Glyph error!") when it will not load.
int get_glyph(uint32_t code, Glyph* glyph);

// Releases every cached glyph.
void glyph_cache_clear();

// Test hooks: while the cache is off every glyph is rendered afresh and none
// is kept (the glyphs kept before stay for when it is on again); the
// statistics count the glyphs kept and the bytes they use.
void glyph_cache_enable(bool on);
int glyph_cache_count();
size_t glyph_cache_bytes();
