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

struct MaskGlyph {
    GlyphSource src;
    int32_t width = 0;  // columns it takes in the mask
    int32_t rows = 0;   // metric height in whole pixels
};

// Loads and renders one glyph as both passes do. The slant that an earlier
// conversion left on the face stays in force; none is set here.
int load_mask_glyph(uint32_t code, MaskGlyph* g) {
    FT_Face face = g_text2bitmap.face;
    if (load_styled_glyph(FT_Get_Char_Index(face, code)) != 0) return -1;
    g->rows = pixels_from_26_6(face->glyph->metrics.height);
    g->src = render_glyph_source();
    // An outlined glyph is as wide as its own bitmap (0 when it gave none),
    // any other as the rendered bitmap's pitch; a bitmap flowing upwards
    // cannot be read row by row and takes no room.
    g->width = std::max(g->src.stride, 0);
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

    int64_t natural_width = 0;
    int64_t natural_height = 0;
    for (int32_t i = 0; i < count; ++i) {
        MaskGlyph g;
        if (load_mask_glyph(codes[i], &g) != 0) return -1;
        natural_width += g.width;
        natural_height = std::max<int64_t>(natural_height, g.rows);
    }
    if (count > 1) natural_width += static_cast<int64_t>(mask->spacing) * (count - 1);

    int64_t width = align_up(natural_width, width_align);
    int64_t height = align_up(natural_height, height_align);
    if (width > kMaxMaskSide || height > kMaxMaskSide) return -1;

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
        MaskGlyph g;
        if (load_mask_glyph(codes[i], &g) != 0) return -1;
        if (g.rows > 0 && g.width > 0) {
            int64_t first_row = top_pad + natural_height - g.rows;
            for (int64_t r = 0; r < g.rows; ++r) {
                int64_t y = first_row + r;
                if (y < 0 || y >= height) continue;
                for (int64_t c = 0; c < g.width && x + c < width; ++c) {
                    data[y * width + x + c] = g.src.at(r, c) != 0 ? '1' : '0';
                }
            }
        }
        x += g.width + mask->spacing;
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
