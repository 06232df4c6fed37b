// SPDX-License-Identifier: MIT
//
// Whole strings rendered as text masks: '1' covered, '0' uncovered inside a
// glyph's box, '*' outside every glyph box.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text2bitmap_internal.h"

namespace {

// The 16-bit width and height of a mask cannot hold more.
constexpr int64_t kMaxMaskSide = 65535;

// Fetches one glyph as both passes do, with the columns it takes in the
// mask. The slant that an earlier conversion left on the face stays in
// force; none is set here.
int mask_glyph(uint32_t code, Glyph* g, int32_t* width) {
    if (get_glyph(code, g) != 0) return -1;
    // An outlined glyph is as wide as its own bitmap (0 when it gave none),
    // any other as the rendered bitmap's pitch; a bitmap flowing upwards
    // cannot be read row by row and takes no room.
    *width = std::max(g->src.stride, 0);
    return 0;
}

bool is_power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

int64_t align_up(int64_t v, int32_t alignment) {
    return (v + alignment - 1) & ~static_cast<int64_t>(alignment - 1);
}

int build_mask(const char* name, int line, const uint32_t* codes, int32_t count, StringMask* mask,
               int32_t width_align, int32_t height_align) {
    if (g_text2bitmap.face == nullptr) return -1;
    if (mask == nullptr || (count > 0 && codes == nullptr)) return -1;
    if (!is_power_of_two(width_align) || !is_power_of_two(height_align)) return -1;

    // The size only grows glyph by glyph, so a mask that cannot fit its
    // 16-bit sides is refused as soon as that shows: the spacing alone
    // before any glyph is rendered, then after every glyph.
    auto too_large = [&](int64_t w, int64_t h) {
        return align_up(w, width_align) > kMaxMaskSide || align_up(h, height_align) > kMaxMaskSide;
    };
    int64_t natural_width = count > 1 ? static_cast<int64_t>(mask->spacing) * (count - 1) : 0;
    int64_t natural_height = 0;
    if (too_large(natural_width, natural_height)) return -1;
    for (int32_t i = 0; i < count; ++i) {
        Glyph g;
        int32_t glyph_width = 0;
        if (mask_glyph(codes[i], &g, &glyph_width) != 0) return -1;
        natural_width += glyph_width;
        natural_height = std::max<int64_t>(natural_height, g.metrics.rows);
        if (too_large(natural_width, natural_height)) return -1;
    }

    int64_t width = align_up(natural_width, width_align);
    int64_t height = align_up(natural_height, height_align);

    mask->width = static_cast<uint16_t>(width);
    mask->height = static_cast<uint16_t>(height);
    size_t cells = static_cast<size_t>(width * height);
    char* data = static_cast<char*>(malloc(cells + 1));
    mask->data = data;
    if (data == nullptr) {
        printf("------>[%s:%d] malloc failed!!!\n", name, line);
        return -1;
    }
    memset(data, '*', cells);
    data[cells] = '\0';
    if (count <= 0) return 0;

    // The glyphs are centred in the aligned mask, bottoms on a common line.
    int64_t left_pad = (width - natural_width) / 2;
    int64_t top_pad = (height - natural_height) / 2;
    int64_t x = left_pad;
    for (int32_t i = 0; i < count; ++i) {
        Glyph g;
        int32_t glyph_width = 0;
        if (mask_glyph(codes[i], &g, &glyph_width) != 0) return -1;
        const int32_t glyph_rows = g.metrics.rows;  // the metric height, also for outlined glyphs
        // Columns past the mask's right edge are dropped; rows and columns
        // the glyph's bitmap does not have are uncovered.
        const int64_t columns = std::min<int64_t>(glyph_width, width - x);
        if (glyph_rows > 0 && columns > 0) {
            const GlyphSource& src = g.src;
            int64_t first_row = top_pad + natural_height - glyph_rows;
            for (int64_t r = 0; r < glyph_rows; ++r) {
                int64_t y = first_row + r;
                if (y < 0 || y >= height) continue;
                char* out = data + y * width + x;
                const bool in_source = src.pixels != nullptr && r < src.rows;
                const int64_t from_source = in_source ? std::min<int64_t>(columns, src.stride) : 0;
                const uint8_t* row = in_source ? src.pixels + r * src.stride : nullptr;
                for (int64_t c = 0; c < from_source; ++c) out[c] = row[c] != 0 ? '1' : '0';
                for (int64_t c = std::max<int64_t>(from_source, 0); c < columns; ++c) out[c] = '0';
            }
        }
        x += glyph_width + mask->spacing;
    }
    return 0;
}

}  // namespace

int get_wstr_mask(const uint32_t* codes, int32_t count, StringMask* mask) {
    return build_mask("get_wstr_mask", 840, codes, count, mask, 1, 1);
}

int get_wstr_mask_aligned(const uint32_t* codes, int32_t count, StringMask* mask,
                          int32_t width_align, int32_t height_align) {
    return build_mask("get_wstr_mask_aligned", 971, codes, count, mask, width_align, height_align);
}
