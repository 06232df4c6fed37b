// Inside the text-to-bitmap library: its one process-wide state and the
// steps that the public operations share. Not part of the public interface.
#pragma once

#include <cstdint>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_IMAGE_H

#include "text2bitmap.h"

// The library's whole state, zero at program start.
struct Text2BitmapState {
    FontAttribute font;    // attributes of the current face
    FT_Face face;          // current face, null when none is open
    FT_Library library;    // FreeType handle while started
    PixelValues pixels;    // values written into bitmaps
    uint32_t initialised;  // 1 between a successful init and the deinit
    uint32_t font_set;     // 1 while a face is open and sized
};

extern Text2BitmapState g_text2bitmap;

// 26.6 value to whole pixels, rounding towards minus infinity.
inline int32_t pixels_from_26_6(FT_Pos value) { return static_cast<int32_t>(value >> 6); }

// ---- Slant ----

// Horizontal shear, in 16.16, that leans a glyph by italic_percent / 100.
int32_t slant_shear(int32_t italic_percent);

// Sets the shear on the face; it stays there until the face is replaced.
void set_slant(FT_Face face, int32_t italic_percent);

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

// A chain of spans that starts with an empty head node. The tail is kept so
// that each span is appended without walking the chain. When a node cannot be
// allocated, collecting stops, the chain stays whole and `incomplete` is set.
struct SpanList {
    SpanNode* head = nullptr;
    SpanNode* tail = nullptr;
    bool incomplete = false;

    SpanList() = default;
    SpanList(const SpanList&) = delete;
    SpanList& operator=(const SpanList&) = delete;
    ~SpanList();

    // Allocates the empty head; false when there is no memory for it.
    bool start();
};

// FreeType's gray-span callback; user is the SpanList to extend.
void collect_spans(int y, int count, const FT_Span* spans, void* user);

// Draws the glyph in the current face's slot (an outline glyph) with a stroked
// border of radius pixel_size * outline_strength (26.6): border pixels carry
// the outline pixel value, body pixels their coverage raised above it, the
// rest the background value. Returns width * rows bytes, row 0 at the top, or
// null (out-parameters untouched) when no bitmap can be made.
std::unique_ptr<uint8_t[]> render_outlined_glyph(int32_t outline_strength, int32_t* width,
                                                 int32_t* rows);

// Test hooks: after `count` more span nodes (heads included) every further
// allocation fails; a negative count lifts the limit. The counter reports the
// nodes allocated since the last call to the hook.
void span_nodes_fail_after(long count);
long span_nodes_allocated();

// ---- Loading and rendering one glyph ----

// Loads the glyph with this index into the current face's slot (outlines
// only) and emboldens it as the current attributes ask. Prints
// "Load Glyph error!" and returns -1 when the glyph will not load.
int load_styled_glyph(FT_UInt glyph_index);

// The pixels a glyph is copied from: either the outlined bitmap made for it
// (owned here) or the slot's own bitmap (owned by FreeType).
struct GlyphSource {
    std::unique_ptr<uint8_t[]> outlined;
    const uint8_t* pixels = nullptr;
    int32_t stride = 0;       // bytes per source row; 0 means nothing to copy
    int32_t rows = 0;         // rows the source really holds
    bool has_outline = false; // made by the outlined rendering (whether or not it gave a bitmap)

    // Source byte at (row, col), 0 outside the source.
    uint8_t at(int64_t row, int64_t col) const {
        if (pixels == nullptr || row < 0 || row >= rows || col < 0 || col >= stride) return 0;
        return pixels[row * stride + col];
    }
};

// Renders the loaded glyph: with a stroked border when the attributes ask for
// an outline and the slot holds an outline glyph, otherwise anti-aliased into
// the slot's own bitmap.
GlyphSource render_glyph_source();
