// SPDX-License-Identifier: MIT
//
// Whole strings rendered as '1' / '0' / '*' masks, plain and aligned.
#include "text_fixture.h"

namespace {

using StringMasks = TextRenderTest;

// Renders a string into a mask with the given spacing; 0 on success.
int mask_of(const char* text, uint16_t spacing, OwnedMask* out) {
    // Spacing is read from the mask record itself, so it must be set before the call.
    out->m.spacing = spacing;
    std::vector<uint32_t> codes = codes_of(text);
    return get_wstr_mask(codes.data(), static_cast<int32_t>(codes.size()), &out->m);
}

int aligned_mask_of(const char* text, uint16_t spacing, int32_t wa, int32_t ha, OwnedMask* out) {
    out->m.spacing = spacing;
    std::vector<uint32_t> codes = codes_of(text);
    // wa and ha are the width and height the aligned mask is rounded up to.
    return get_wstr_mask_aligned(codes.data(), static_cast<int32_t>(codes.size()), &out->m, wa, ha);
}

// The mask text holds width * height cells of '1', '0' or '*', then its NUL.
void expect_well_formed(const StringMask& m) {
    ASSERT_NE(m.data, nullptr);
    // Casting before multiplying makes the product in size_t, so a large width times height cannot
    // overflow int.
    ASSERT_EQ(strlen(m.data), static_cast<size_t>(m.width) * m.height);
    for (size_t i = 0; m.data[i] != '\0'; ++i) {
        ASSERT_TRUE(m.data[i] == '1' || m.data[i] == '0' || m.data[i] == '*') << i;
    }
}

// True when every row of the column holds want; on a zero-height mask it is always true.
bool column_is(const OwnedMask& mask, int col, char want) {
    for (int r = 0; r < mask.m.height; ++r)
        if (mask.at(r, col) != want) return false;
    return true;
}

TEST_F(StringMasks, GlyphsStandSideBySideSpacingApart) {
    open_sans(32);
    OwnedMask a, b, ab;
    ASSERT_EQ(mask_of("A", 0, &a), 0);
    ASSERT_EQ(mask_of("B", 0, &b), 0);
    ASSERT_EQ(mask_of("AB", 2, &ab), 0);
    ASSERT_NO_FATAL_FAILURE(expect_well_formed(ab.m));
    ASSERT_GT(a.m.width, 0);
    // Spacing 2 places two '*' columns between A and B: the width is A's, plus 2, plus B's, and
    // the height is the taller glyph's.
    EXPECT_EQ(ab.m.width, a.m.width + 2 + b.m.width);
    EXPECT_EQ(ab.m.height, std::max(a.m.height, b.m.height));
    EXPECT_TRUE(column_is(ab, a.m.width, '*'));
    EXPECT_TRUE(column_is(ab, a.m.width + 1, '*'));
    // Each glyph's box holds exactly its own mask, bottoms on the last row.
    for (int r = 0; r < b.m.height; ++r)
        for (int c = 0; c < b.m.width; ++c)
            ASSERT_EQ(ab.at(ab.m.height - b.m.height + r, a.m.width + 2 + c), b.at(r, c));
    for (int r = 0; r < a.m.height; ++r)
        for (int c = 0; c < a.m.width; ++c)
            ASSERT_EQ(ab.at(ab.m.height - a.m.height + r, c), a.at(r, c));
    // A glyph box has no '*' and shows covered and uncovered pixels.
    EXPECT_EQ(strchr(a.m.data, '*'), nullptr);
    EXPECT_NE(strchr(a.m.data, '1'), nullptr);
    EXPECT_NE(strchr(a.m.data, '0'), nullptr);
}

TEST_F(StringMasks, ShorterGlyphsLeaveStarsAboveAndDescendersAreNotLowered) {
    open_sans(32);
    OwnedMask a, mixed;
    ASSERT_EQ(mask_of("a", 0, &a), 0);
    ASSERT_EQ(mask_of("aBg", 1, &mixed), 0);
    ASSERT_NO_FATAL_FAILURE(expect_well_formed(mixed.m));
    ASSERT_LT(a.m.height, mixed.m.height);
    // 'a' is shorter than 'B', so its columns hold '*' exactly in the rows above its own height.
    const int above = mixed.m.height - a.m.height;
    for (int r = 0; r < mixed.m.height; ++r)
        for (int c = 0; c < a.m.width; ++c) ASSERT_EQ(mixed.at(r, c) == '*', r < above) << r << "," << c;
    // Every glyph ('a', 'B' and the 'g' with its descender) has its bottom
    // row on the mask's last row.
    const int last = mixed.m.height - 1;
    int glyphs_on_last_row = 0;
    bool in_glyph = false;
    for (int c = 0; c < mixed.m.width; ++c) {
        bool cell = mixed.at(last, c) != '*';
        // A glyph starts where a non-'*' cell follows a '*' or the left edge, so each run of cells
        // on the last row counts once.
        glyphs_on_last_row += cell && !in_glyph;
        in_glyph = cell;
    }
    EXPECT_EQ(glyphs_on_last_row, 3);
}

TEST_F(StringMasks, SpacesAndEmptyStringsTakeNoColumns) {
    open_sans(32);
    OwnedMask space, a, a_space_a, empty;
    ASSERT_EQ(mask_of(" ", 2, &space), 0);
    ASSERT_NO_FATAL_FAILURE(expect_well_formed(space.m));
    // A space renders no bitmap and takes no columns of its own.
    EXPECT_EQ(space.m.width, 0);
    ASSERT_EQ(mask_of("A", 2, &a), 0);
    ASSERT_EQ(mask_of("A A", 2, &a_space_a), 0);
    // The space still brings the spacing on both of its sides: 2 * w + 2 + 2 columns, all of the
    // middle four being '*'.
    EXPECT_EQ(a_space_a.m.width, 2 * a.m.width + 2 + 2);
    for (int c = a.m.width; c < a.m.width + 4; ++c) EXPECT_TRUE(column_is(a_space_a, c, '*')) << c;

    // A null string of length 0 succeeds and gives an allocated empty text, not a null pointer.
    ASSERT_EQ(get_wstr_mask(nullptr, 0, &empty.m), 0);
    EXPECT_EQ(empty.m.width, 0);
    EXPECT_EQ(empty.m.height, 0);
    ASSERT_NE(empty.m.data, nullptr);
    EXPECT_EQ(empty.m.data[0], '\0');
}

TEST_F(StringMasks, AlignedMaskCentresThePlainMask) {
    open_sans(32);
    OwnedMask plain;
    ASSERT_EQ(mask_of("Hg7", 3, &plain), 0);
    struct Case {
        int32_t wa, ha;
    };
    for (const Case& c : {Case{1, 1}, Case{16, 8}, Case{32, 32}, Case{4, 2}, Case{128, 1}}) {
        SCOPED_TRACE(std::to_string(c.wa) + "x" + std::to_string(c.ha));
        OwnedMask al;
        ASSERT_EQ(aligned_mask_of("Hg7", 3, c.wa, c.ha, &al), 0);
        ASSERT_NO_FATAL_FAILURE(expect_well_formed(al.m));
        // The aligned size is the plain size rounded up to the next multiple, so each exceeds the
        // plain size by less than one alignment step.
        EXPECT_EQ(al.m.width % c.wa, 0);
        EXPECT_EQ(al.m.height % c.ha, 0);
        EXPECT_GE(al.m.width, plain.m.width);
        EXPECT_LT(al.m.width, plain.m.width + c.wa);
        EXPECT_GE(al.m.height, plain.m.height);
        EXPECT_LT(al.m.height, plain.m.height + c.ha);
        // Padding splits with the extra cell on the right and bottom: 48 - 37 = 11 gives 5 on the
        // left, and 24 - 21 = 3 gives 1 on top.
        const int left = (al.m.width - plain.m.width) / 2;
        const int top = (al.m.height - plain.m.height) / 2;
        for (int r = 0; r < al.m.height; ++r) {
            for (int col = 0; col < al.m.width; ++col) {
                const int pr = r - top, pc = col - left;
                const bool inside = pr >= 0 && pr < plain.m.height && pc >= 0 && pc < plain.m.width;
                ASSERT_EQ(al.at(r, col), inside ? plain.at(pr, pc) : '*') << r << "," << col;
            }
        }
        if (c.wa == 1 && c.ha == 1) {
            // Aligning to 1 by 1 adds no padding, so the text equals the plain mask's.
            EXPECT_STREQ(al.m.data, plain.m.data);
        }
    }
}

TEST_F(StringMasks, Natural37By21AlignsTo48By24) {
    // Pick the size at which 'A' and 'B' are 21 rows tall and make the width
    // 37 with the spacing.
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    OwnedMask a, b;
    uint32_t size = 0;
    // Sizes 20 to 40 are tried until the taller of A and B is 21 rows; the previous masks are
    // freed and nulled before each try.
    for (uint32_t s = 20; s <= 40 && size == 0; ++s) {
        FontAttribute attr = font_attributes(sans_, s);
        ASSERT_EQ(text2bitmap_set_font_attribute(&attr), 0);
        free(a.m.data), free(b.m.data);
        a.m.data = b.m.data = nullptr;
        ASSERT_EQ(mask_of("A", 0, &a), 0);
        ASSERT_EQ(mask_of("B", 0, &b), 0);
        if (std::max(a.m.height, b.m.height) == 21) size = s;
    }
    ASSERT_NE(size, 0u) << "no size gives 21 rows";
    ASSERT_LE(a.m.width + b.m.width, 37);
    // The spacing makes the two glyphs span exactly 37 columns.
    const uint16_t spacing = static_cast<uint16_t>(37 - a.m.width - b.m.width);

    OwnedMask plain, al;
    ASSERT_EQ(mask_of("AB", spacing, &plain), 0);
    ASSERT_EQ(plain.m.width, 37);
    ASSERT_EQ(plain.m.height, 21);
    ASSERT_EQ(aligned_mask_of("AB", spacing, 16, 8, &al), 0);
    // 37 rounds up to the multiple of 16, 48, and 21 to the multiple of 8, 24.
    EXPECT_EQ(al.m.width, 48);
    EXPECT_EQ(al.m.height, 24);
    // left_pad 5, top_pad 1: the plain mask's first cell lands at (1, 5).
    for (int c = 0; c < 48; ++c) EXPECT_EQ(al.at(0, c), '*');
    for (int r = 0; r < 24; ++r) EXPECT_EQ(al.at(r, 4), '*');
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 37; ++c) ASSERT_EQ(al.at(1 + r, 5 + c), plain.at(r, c));
    for (int r = 0; r < 24; ++r) EXPECT_EQ(al.at(r, 42), '*');
    for (int c = 0; c < 48; ++c) EXPECT_EQ(al.at(22, c), '*');
}

TEST_F(StringMasks, RefusesWhatItCannotHoldAndAllocatesNothing) {
    char sentinel = 'x';
    OwnedMask m;
    const std::vector<uint32_t> ab = codes_of("AB");
    auto untouched = [&] {
        // Every refusal returns -1 and leaves the pointer, width and height as set, so nothing was
        // allocated into the record.
        EXPECT_EQ(m.m.data, &sentinel);
        EXPECT_EQ(m.m.width, 7);
        EXPECT_EQ(m.m.height, 9);
    };
    m.m.data = &sentinel;
    m.m.width = 7;
    m.m.height = 9;

    // No face.
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    EXPECT_EQ(get_wstr_mask(ab.data(), 2, &m.m), -1);
    untouched();

    FontAttribute attr = font_attributes(sans_, 32);
    ASSERT_EQ(text2bitmap_set_font_attribute(&attr), 0);
    struct Case {
        int32_t wa, ha;
    };
    // Alignments of zero, a negative height, and the counts 3, 12 and 6 are refused, while the
    // aligned tests above accept 1, 2, 4, 8, 16, 32 and 128.
    for (const Case& c : {Case{0, 1}, Case{3, 1}, Case{12, 4}, Case{1, -4}, Case{16, 6}}) {
        SCOPED_TRACE(std::to_string(c.wa) + "x" + std::to_string(c.ha));
        EXPECT_EQ(get_wstr_mask_aligned(ab.data(), 2, &m.m, c.wa, c.ha), -1);
        untouched();
    }
    // 65535 columns between the glyphs do not fit the 16-bit width.
    m.m.spacing = 65535;
    EXPECT_EQ(get_wstr_mask(ab.data(), 2, &m.m), -1);
    untouched();
    // The stack sentinel is taken out of the owned record before it goes out of scope.
    m.m.data = nullptr;
}

TEST_F(StringMasks, MaskTooLargeFailsBeforeTheRemainingGlyphsAreRendered) {
    open_sans(64);
    OwnedMask w;
    ASSERT_EQ(mask_of("W", 0, &w), 0);
    ASSERT_GT(w.m.width, 0);
    // Every glyph is rendered afresh, so each one counts as a load.
    glyph_cache_enable(false);
    const std::vector<uint32_t> many_w(4000, 'W');
    struct Case {
        const char* name;
        uint16_t spacing;
        int32_t width_align, height_align;
        uint64_t loads;  // glyphs rendered before the refusal
    };
    const Case cases[] = {
        {"spacing alone too wide", 20, 1, 1, 0},
        {"height aligned past 65535", 0, 1, 65536, 1},
        {"width grown past 65535", 0, 1, 1, 65535u / w.m.width + 1},
        {"width aligned past 65535", 0, 1 << 16, 1, 1},
    };
    // With 4000 glyphs, spacing 20 already needs 3999 * 20 = 79980 columns, so nothing is loaded;
    // one W is enough to see either alignment overflow 65535; the width case loads until the
    // running width passes 65535, 1093 glyphs if W were 60 wide.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char sentinel = 'x';
        StringMask m;
        memset(&m, 0, sizeof m);
        m.data = &sentinel;
        m.spacing = c.spacing;
        const uint64_t loads = g_text2bitmap.glyphs_loaded;
        EXPECT_EQ(get_wstr_mask_aligned(many_w.data(), static_cast<int32_t>(many_w.size()), &m, c.width_align,
                                        c.height_align),
                  -1);
        // The load counter's growth shows how far rendering went before the refusal.
        EXPECT_EQ(g_text2bitmap.glyphs_loaded - loads, c.loads);
        EXPECT_EQ(m.data, &sentinel);
        // The width stays at the zeroed value, so a refusal never leaves a partial size in the
        // record.
        EXPECT_EQ(m.width, 0);
    }
}

TEST_F(StringMasks, OutlinedGlyphsAreAsWideAsTheirBorderedBitmaps) {
    FontAttribute attr = font_attributes(sans_, 32);
    open_sans(attr);
    OwnedMask plain;
    ASSERT_EQ(mask_of("H", 0, &plain), 0);
    attr.outline_strength = 4;  // a two-pixel border
    ASSERT_EQ(text2bitmap_set_font_attribute(&attr), 0);
    OwnedMask bordered;
    ASSERT_EQ(mask_of("H", 0, &bordered), 0);
    ASSERT_NO_FATAL_FAILURE(expect_well_formed(bordered.m));
    // Two pixels each side and the pen column; the height stays the metric height.
    EXPECT_GE(bordered.m.width, plain.m.width + 4);
    EXPECT_EQ(bordered.m.height, plain.m.height);
    // An outlined space gives no bitmap and takes no columns.
    OwnedMask space;
    ASSERT_EQ(mask_of(" ", 0, &space), 0);
    EXPECT_EQ(space.m.width, 0);
}

}  // namespace
