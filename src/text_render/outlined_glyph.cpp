// SPDX-License-Identifier: MIT
//
// Glyphs with a stroked border, drawn into a bitmap of their own.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "text2bitmap_internal.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

namespace {

void clear(bool* flag) {
    if (flag != nullptr) *flag = false;
}

// Hands every anti-aliased span of the outline to collect_spans. Returns
// the rasteriser's error: the spans it reported are drawn all the same.
FT_Error render_spans(FT_Outline* outline, SpanList* list) {
    FT_Raster_Params params;
    memset(&params, 0, sizeof params);
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = collect_spans;
    params.user = list;
    return FT_Outline_Render(g_text2bitmap.library, outline, &params);
}

// Renders the outer border of the slot's glyph into `border`. Returns false
// when FreeType refuses the copy of the glyph or the stroker; *complete is
// cleared when the stroke or its rendering fails.
bool render_border(int32_t outline_strength, SpanList* border, bool* complete) {
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(g_text2bitmap.library, &stroker) != 0) return false;
    FT_Fixed radius = static_cast<FT_Fixed>(g_text2bitmap.font.pixel_size) * outline_strength;
    FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);

    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(g_text2bitmap.face->glyph, &glyph) != 0) {
        FT_Stroker_Done(stroker);
        return false;
    }
    // With destroy set the copy is replaced by its border; on a refusal the
    // copy stays and is not a border, so it is not drawn.
    FT_Error err = FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
    if (err == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        err = render_spans(&reinterpret_cast<FT_OutlineGlyph>(glyph)->outline, border);
    }
    if (err != 0) clear(complete);
    FT_Stroker_Done(stroker);
    FT_Done_Glyph(glyph);
    return true;
}

struct Bounds {
    int64_t min_x, max_x, min_y, max_y;
};

// Extremes over every node, heads included: a node covers columns
// min(x, x + length - 1) to max(x, x + length - 1) of its row, so an empty
// head covers columns -1 and 0 of row 0 and the pen origin is always inside.
void extend_bounds(const SpanList& list, Bounds* b) {
    for (const SpanNode* n = list.head; n != nullptr; n = n->next) {
        int64_t a = n->x;
        int64_t z = static_cast<int64_t>(n->x) + n->length - 1;
        // z < a only for an empty node (length 0).
        int64_t low = z < a ? z : a;
        int64_t high = z < a ? a : z;
        if (low < b->min_x) b->min_x = low;
        if (high > b->max_x) b->max_x = high;
        if (n->y < b->min_y) b->min_y = n->y;
        if (n->y > b->max_y) b->max_y = n->y;
    }
}

// Writes every pixel of every span of the list through `value(coverage)`.
template <typename Value>
void paint(const SpanList& list, const Bounds& b, int64_t width, uint8_t* bitmap, Value value) {
    for (const SpanNode* n = list.head; n != nullptr; n = n->next) {
        int64_t row = b.max_y - n->y;
        for (uint32_t k = 0; k < n->length; ++k) {
            int64_t col = static_cast<int64_t>(n->x) + k - b.min_x;
            bitmap[row * width + col] = value(n->coverage);
        }
    }
}

}  // namespace

std::unique_ptr<uint8_t[]> render_outlined_glyph(int32_t outline_strength, int32_t* width,
                                                 int32_t* rows, bool* repeatable) {
    SpanList body;
    if (!body.start()) {
        clear(repeatable);
        printf("spans malloc error\n");
        return nullptr;
    }
    if (render_spans(&g_text2bitmap.face->glyph->outline, &body) != 0) clear(repeatable);
    if (body.incomplete) {
        clear(repeatable);
        printf("spans malloc error\n");
        return nullptr;
    }

    SpanList border;
    if (!border.start()) {
        clear(repeatable);
        printf("outlinespans malloc error\n");
        return nullptr;
    }
    if (!render_border(outline_strength, &border, repeatable)) {
        clear(repeatable);
        return nullptr;
    }
    if (border.incomplete) {
        clear(repeatable);
        printf("outlinespans malloc error\n");
        return nullptr;
    }
    // An empty border (a space) leaves nothing to draw.
    if (border.head->next == nullptr) return nullptr;

    Bounds b = {INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
    extend_bounds(body, &b);
    extend_bounds(border, &b);
    int64_t w = b.max_x - b.min_x + 1;
    int64_t h = b.max_y - b.min_y + 1;
    std::unique_ptr<uint8_t[]> bitmap;
    if (w <= INT32_MAX && h <= INT32_MAX) {
        bitmap.reset(new (std::nothrow) uint8_t[static_cast<size_t>(w * h)]);
    }
    if (!bitmap) {
        clear(repeatable);
        printf("Mem alloc error. Strings may be too long.\n");
        return nullptr;
    }

    const PixelValues& px = g_text2bitmap.pixels;
    memset(bitmap.get(), px.background, static_cast<size_t>(w * h));
    // The border is stroked from the outline outwards and so covers the body
    // too; the body is painted over it. Border pixels carry the outline value
    // whatever their coverage; body pixels stay above it so the two can be
    // told apart (with an outline value of 255 there is no room above, and
    // the body is written as 255).
    uint8_t outline_value = px.outline;
    paint(border, b, w, bitmap.get(), [outline_value](uint32_t) { return outline_value; });
    uint32_t body_floor = outline_value == 255 ? 255u : outline_value + 1u;
    paint(body, b, w, bitmap.get(), [body_floor](uint32_t coverage) {
        return static_cast<uint8_t>(std::max(coverage, body_floor));
    });

    *width = static_cast<int32_t>(w);
    *rows = static_cast<int32_t>(h);
    return bitmap;
}
