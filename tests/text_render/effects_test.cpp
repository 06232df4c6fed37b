// SPDX-License-Identifier: MIT
//
// Slant, emboldening and the outlined rendering.
#include <vector>

#include "support/sim_root.h"
#include "text_fixture.h"

#include FT_OUTLINE_H

namespace {

using Effects = TextRenderTest;

// The face's single slot, which each load and conversion overwrites.
FT_GlyphSlot slot() { return g_text2bitmap.face->glyph; }

// Loads the glyph of `code` with the current attributes into the slot.
void load(uint32_t code) {
    // A failing ASSERT inside a void helper ends only the helper, so callers check for a fatal
    // failure themselves.
    ASSERT_EQ(load_styled_glyph(FT_Get_Char_Index(g_text2bitmap.face, code)), 0);
}

// Holds the bitmap render_outlined_glyph returns; `width` is also the row stride used by `at`.
struct Outlined {
    std::unique_ptr<uint8_t[]> bitmap;
    int32_t width = -7;
    int32_t rows = -7;
    uint8_t at(int r, int c) const { return bitmap[r * width + c]; }
};

Outlined outlined(uint32_t code, int32_t strength) {
    Outlined o;
    // A glyph that does not load leaves the sizes at -7, which the callers' checks catch.
    load(code);
    // Stops before rendering a slot the failed load left in an unknown state.
    if (testing::Test::HasFatalFailure()) return o;
    o.bitmap = render_outlined_glyph(strength, &o.width, &o.rows);
    return o;
}

// Leftmost covered column of the first and last covered rows of a block.
std::pair<int, int> top_and_bottom_left_edges(const GuardedBlock& b) {
    // Tracks the leftmost strong pixel of each row: `top` is set once at the first inked row,
    // `bottom` overwritten by every later one; both stay -1 for an empty block.
    int top = -1, bottom = -1;
    for (uint32_t r = 0; r < b.rows(); ++r) {
        for (int c = 0; c < b.pitch(); ++c) {
            // Above 128 skips faint anti-aliased fringes that would blur the edge.
            if (b.at(r, c) > 128) {
                if (top < 0) top = c;
                bottom = c;
                break;
            }
        }
    }
    return {top, bottom};
}

// A percentage scaled to 16.16: 20 * 65536 / 100 = 13107.2, kept as 13107, and the negative value
// mirrors it.
TEST_F(Effects, SlantShearIsPercentOf16Dot16) {
    EXPECT_EQ(slant_shear(20), 13107);
    EXPECT_EQ(slant_shear(-20), -13107);
    EXPECT_EQ(slant_shear(100), 0x10000);
    EXPECT_EQ(slant_shear(0), 0);
}

// A positive slant puts the top of a stem to the right of its bottom, and that shear is still
// applied after other attributes are set on the same face.
TEST_F(Effects, SlantLeansTheTopRightAndStaysUntilTheFaceIsReplaced) {
    FontAttribute a = font_attributes(sans_, 32);
    a.italic_percent = 20;
    open_sans(a);
    GuardedBlock slanted(64, 48, 0);
    BitmapInfo info;
    ASSERT_EQ(slanted.convert('l', 8, &info), 0);
    auto [top, bottom] = top_and_bottom_left_edges(slanted);
    // About a fifth of the stem's 24 rows.
    EXPECT_GE(top - bottom, 3);

    // Masks set no slant of their own, but the face keeps the shear.
    uint32_t l = 'l';
    // Made while the slanted attributes are set.
    OwnedMask kept;
    ASSERT_EQ(get_wstr_mask(&l, 1, &kept.m), 0);
    FontAttribute upright = font_attributes(sans_, 32);
    // Upright attributes for the same file and size.
    ASSERT_EQ(text2bitmap_set_font_attribute(&upright), 0);
    OwnedMask fresh;
    ASSERT_EQ(get_wstr_mask(&l, 1, &fresh.m), 0);
    // The wider mask shows the shear was still in effect for `kept`.
    EXPECT_GT(kept.m.width, fresh.m.width);

    GuardedBlock straight(64, 48, 0);
    ASSERT_EQ(straight.convert('l', 8, &info), 0);
    auto [top2, bottom2] = top_and_bottom_left_edges(straight);
    // An upright stem has its left edge in the same column at top and bottom.
    EXPECT_EQ(top2, bottom2);
}

// Strengths are in 64ths of a pixel and halved by integer division: 1 becomes 0 and changes
// nothing, 96 grows a dimension by 96, 128 by 128.
TEST_F(Effects, EmboldeningChangesOnlyTheMetricsOfItsAxis) {
    open_sans(32);
    struct Case {
        const char* name;
        int32_t x, y;
    };
    const Case cases[] = {{"strength 1 halves to nothing", 1, 1},
                          {"vertical only", 0, 128},
                          {"horizontal only", 128, 0},
                          {"both", 96, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(load('o'));
        FT_GlyphSlot s = slot();
        const FT_Glyph_Metrics before = s->metrics;
        const FT_Vector advance = s->advance;
        // Copied so an unchanged outline can be checked point by point.
        std::vector<FT_Vector> points(s->outline.points, s->outline.points + s->outline.n_points);
        FT_BBox box0, box1;
        FT_Outline_Get_CBox(&s->outline, &box0);

        ASSERT_EQ(embolden_glyph(s, c.x, c.y), 0);
        FT_Outline_Get_CBox(&s->outline, &box1);
        // Growth is measured on the outline's control box, independently of the metrics updated
        // below.
        const FT_Pos gx = (box1.xMax - box1.xMin) - (box0.xMax - box0.xMin);
        const FT_Pos gy = (box1.yMax - box1.yMin) - (box0.yMax - box0.yMin);
        // The growth reached is close to the strength asked for.
        EXPECT_NEAR(gx, c.x / 2 * 2, 16);
        // Within 16 units, a quarter pixel, of the strength rounded down to even.
        EXPECT_NEAR(gy, c.y / 2 * 2, 16);
        // Only when both halves are 0 must the outline be left bit for bit as it was.
        if (c.x / 2 == 0 && c.y / 2 == 0) {
            for (size_t i = 0; i < points.size(); ++i) {
                ASSERT_EQ(s->outline.points[i].x, points[i].x);
                ASSERT_EQ(s->outline.points[i].y, points[i].y);
            }
        }
        const FT_Glyph_Metrics& m = s->metrics;
        // Horizontal growth widens the glyph and both advances; a growth of 96 moves vertBearingX
        // 48 left, while horiBearingX keeps its value.
        EXPECT_EQ(m.width, before.width + gx);
        EXPECT_EQ(m.horiAdvance, before.horiAdvance + gx);
        EXPECT_EQ(s->advance.x, advance.x + gx);
        EXPECT_EQ(m.vertBearingX, before.vertBearingX - gx / 2);
        // Vertical growth raises the top by the whole amount, so height and every vertical metric
        // grow by gy.
        EXPECT_EQ(m.height, before.height + gy);
        EXPECT_EQ(m.horiBearingY, before.horiBearingY + gy);
        EXPECT_EQ(m.vertBearingY, before.vertBearingY + gy);
        EXPECT_EQ(m.vertAdvance, before.vertAdvance + gy);
        EXPECT_EQ(m.horiBearingX, before.horiBearingX);
    }
}

TEST_F(Effects, EmboldeningRefusesGlyphsItCannotGrow) {
    open_sans(32);
    ASSERT_NO_FATAL_FAILURE(load('l'));
    FT_GlyphSlot s = slot();
    // An outline squeezed to one point has contours but no orientation.
    for (int i = 0; i < s->outline.n_points; ++i) s->outline.points[i] = FT_Vector{100, 100};
    // A collapsed outline has no orientation to grow along, so the call fails with FreeType's
    // invalid-argument code and leaves metrics and points as they were.
    const FT_Glyph_Metrics before = s->metrics;
    EXPECT_EQ(embolden_glyph(s, 128, 128), FT_Err_Invalid_Argument);
    EXPECT_EQ(s->metrics.width, before.width);
    EXPECT_EQ(s->outline.points[0].x, 100);

    ASSERT_NO_FATAL_FAILURE(load('l'));
    const FT_Glyph_Format format = s->format;
    // A format neither outline nor bitmap is refused with -1.
    s->format = FT_GLYPH_FORMAT_COMPOSITE;
    EXPECT_EQ(embolden_glyph(s, 128, 128), -1);
    // Restored so the slot's format matches its contents again.
    s->format = format;
}

// Once rendered, the slot holds a bitmap, which grows by whole pixels only.
TEST_F(Effects, BitmapGlyphGrowsByAWholePixelAtLeast) {
    open_sans(32);
    for (int32_t strength : {0, 1, 40, 63, 64, 130}) {
        SCOPED_TRACE(strength);
        ASSERT_NO_FATAL_FAILURE(load('l'));
        FT_GlyphSlot s = slot();
        ASSERT_EQ(FT_Render_Glyph(s, FT_RENDER_MODE_NORMAL), 0);
        const unsigned width = s->bitmap.width;
        const FT_Glyph_Metrics before = s->metrics;
        ASSERT_EQ(embolden_glyph(s, strength, 0), 0);
        // Strengths 0, 1, 40, 63 and 64 give one pixel, 130 gives 130 / 64 = 2.
        const int pixels = strength < 64 ? 1 : strength / 64;
        EXPECT_EQ(s->bitmap.width, width + pixels);
        EXPECT_EQ(s->metrics.width, before.width + 64 * pixels);
        EXPECT_EQ(s->metrics.horiAdvance, before.horiAdvance + 64 * pixels);
        // Strength 0 on the vertical axis leaves the height alone.
        EXPECT_EQ(s->metrics.height, before.height);
    }
}

// Bitmap growth must write into a new buffer, so the font's own glyph bits come back unchanged on
// the next load.
TEST_F(Effects, EmboldeningABitmapFontLeavesTheFontAsItWas) {
    // A bitmap font's glyph points into the font's own memory.
    TempSimRoot dir;
    // One 3x5 glyph for 'A' at 8 pixels, small enough to write here.
    dir.write_file("tiny.bdf",
                   "STARTFONT 2.1\nFONT -misc-tiny-medium-r-normal--8-80-75-75-c-40-iso10646-1\n"
                   "SIZE 8 75 75\nFONTBOUNDINGBOX 4 8 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT 7\n"
                   "FONT_DESCENT 1\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                   "SWIDTH 500 0\nDWIDTH 4 0\nBBX 3 5 0 0\nBITMAP\n40\nA0\nE0\nA0\nA0\nENDCHAR\nENDFONT\n");
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    FontAttribute a = font_attributes(dir.host_path("tiny.bdf"), 8);
    ASSERT_EQ(text2bitmap_set_font_attribute(&a), 0);

    ASSERT_NO_FATAL_FAILURE(load('A'));
    FT_GlyphSlot s = slot();
    ASSERT_EQ(s->format, FT_GLYPH_FORMAT_BITMAP);
    // Bytes of the loaded glyph before any emboldening.
    const std::vector<uint8_t> original(s->bitmap.buffer, s->bitmap.buffer + s->bitmap.rows * s->bitmap.pitch);
    const unsigned width = s->bitmap.width;
    const int top = s->bitmap_top;
    // Eight pixels wider and two taller: the bitmap needs a bigger buffer.
    ASSERT_EQ(embolden_glyph(s, 8 * 64, 2 * 64), 0);
    // 8 * 64 units gives 8 columns, 2 * 64 gives 2 rows added at the top.
    EXPECT_EQ(s->bitmap.width, width + 8);
    EXPECT_EQ(s->bitmap_top, top + 2);

    ASSERT_NO_FATAL_FAILURE(load('A'));
    ASSERT_EQ(s->bitmap.width, width);
    const std::vector<uint8_t> again(s->bitmap.buffer, s->bitmap.buffer + s->bitmap.rows * s->bitmap.pitch);
    // Reloading shows the font's bytes unchanged by the emboldening.
    EXPECT_EQ(again, original);
}

// Columns of the border ring left of the stem of 'I' in its middle row.
int left_ring(const Outlined& o, uint8_t outline_value) {
    // Works on the middle row, where 'I' is only its stem: skips to the first outline-valued pixel
    // and counts the run that follows, 0 if there is none.
    int r = o.rows / 2;
    int c = 0;
    while (c < o.width && o.at(r, c) != outline_value) ++c;
    int ring = 0;
    while (c < o.width && o.at(r, c) == outline_value) ++c, ++ring;
    return ring;
}

// The border radius in pixels is the pixel size times the strength divided by 64.
TEST_F(Effects, OutlineRadiusIsPixelSizeTimesStrengthIn64ths) {
    open_sans(32);
    // 32 * 2 / 64 = one pixel; 32 * 8 / 64 = four pixels.
    struct Case {
        int32_t strength;
        int radius;
    };
    for (const Case& c : {Case{2, 1}, Case{8, 4}}) {
        SCOPED_TRACE(c.strength);
        Outlined o = outlined('I', c.strength);
        ASSERT_TRUE(o.bitmap);
        int ring = left_ring(o, 0x01);
        EXPECT_GE(ring, c.radius);
        // The ring may be one column wider than the radius.
        EXPECT_LE(ring, c.radius + 1);
    }
}

// Body pixels never equal or fall below the outline value, so the two never get mixed up; faint
// body edges are raised to one above it.
TEST_F(Effects, BodyPixelsStayAboveTheOutlineValue) {
    struct Case {
        uint8_t background, outline;
    };
    for (const Case& c : {Case{0x00, 0x40}, Case{0x1E, 0x01}, Case{0x1E, 0xFF}}) {
        SCOPED_TRACE(int(c.outline));
        PixelValues pixels = {c.background, 0xFF, c.outline, 0};
        // The library is closed so that open_sans starts it again with this case's pixel values.
        text2bitmap_lib_deinit();
        open_sans(32, &pixels);
        Outlined o = outlined('O', 2);
        ASSERT_TRUE(o.bitmap);
        int border = 0, raised = 0, background = 0;
        for (int i = 0; i < o.width * o.rows; ++i) {
            uint8_t v = o.bitmap[i];
            if (v == c.background) ++background;
            else if (v == c.outline) ++border;
            else ASSERT_GT(v, c.outline) << i;
            // With outline 0x40, a body pixel of 0x41 counts as raised; outline 255 has nothing
            // above it.
            raised += c.outline < 255 && v == c.outline + 1;
        }
        EXPECT_GT(background, 0);
        EXPECT_GT(border, 0);
        // Faint body edges are lifted to just above the outline value.
        if (c.outline < 255) {
            EXPECT_GT(raised, 0);
        }
    }
}

// The bitmap always spans from the pen origin to the ink, so a hyphen's bitmap reaches down to the
// baseline row and left to the column before the pen.
TEST_F(Effects, GlyphAboveTheBaselineReachesDownToRowZero) {
    open_sans(32);
    Outlined o = outlined('-', 2);
    ASSERT_TRUE(o.bitmap);
    // The pen origin is always inside: the last row is the baseline row and
    // column 0 is pixel column -1, both empty for a hyphen.
    for (int c = 0; c < o.width; ++c) EXPECT_EQ(o.at(o.rows - 1, c), 0) << c;
    for (int r = 0; r < o.rows; ++r) EXPECT_EQ(o.at(r, 0), 0) << r;
    // Counts empty rows from the bottom up to the first row with ink.
    int empty_rows = 0;
    for (int r = o.rows - 1; r >= 0; --r) {
        bool empty = true;
        for (int c = 0; c < o.width; ++c) empty &= o.at(r, c) == 0;
        if (!empty) break;
        ++empty_rows;
    }
    // At 32 pixels a hyphen sits several rows above the baseline, yet some row holds ink.
    EXPECT_GE(empty_rows, 4);
    EXPECT_LT(empty_rows, o.rows);
}

// A space has no outline to stroke: no bitmap comes back and the sizes keep -7.
TEST_F(Effects, SpaceWithAnOutlineGivesNoBitmap) {
    open_sans(32);
    Outlined o = outlined(' ', 2);
    EXPECT_FALSE(o.bitmap);
    EXPECT_EQ(o.width, -7);
    EXPECT_EQ(o.rows, -7);
}

// A span list that runs out of nodes keeps the nodes it has, all linked and with `tail` on the
// last, and marks itself incomplete.
TEST_F(Effects, SpanListsStayWholeWhenNodesRunOut) {
    SpanList list;
    // Only three span nodes can be had from here on.
    span_nodes_fail_after(3);
    ASSERT_TRUE(list.start());
    const FT_Span spans[4] = {{1, 2, 10}, {5, 1, 20}, {9, 3, 30}, {14, 1, 40}};
    // Four spans on row 7; FT_Span fields are x, length and coverage.
    collect_spans(7, 4, spans, &list);
    EXPECT_TRUE(list.incomplete);
    int nodes = 0;
    const SpanNode* last = nullptr;
    for (const SpanNode* n = list.head; n != nullptr; n = n->next) ++nodes, last = n;
    EXPECT_EQ(nodes, 3);
    EXPECT_EQ(last, list.tail);
    // The three nodes are the one start() takes and those of the first two spans, so the list ends
    // at the span at x 5.
    EXPECT_EQ(last->x, 5);
    EXPECT_EQ(last->y, 7);
    EXPECT_EQ(last->length, 1u);
    EXPECT_EQ(last->coverage, 20u);
}

// Counts the span nodes one full rendering takes, then makes each of them in turn the first to
// fail.
TEST_F(Effects, OutlinedRenderingFailsCleanlyAtEveryAllocation) {
    open_sans(32);
    // A negative limit lets every allocation succeed.
    span_nodes_fail_after(-1);
    Outlined full = outlined('I', 2);
    ASSERT_TRUE(full.bitmap);
    // More than four, so the loop below reaches both span lists.
    const long total = span_nodes_allocated();
    ASSERT_GT(total, 4);

    // Every point at which a span node cannot be had: the body list fails
    // first, then the border list; never a bitmap, never a half-made one.
    bool border_failed = false;
    // The limit counts from 0, so limit 0 fails the very first node.
    for (long limit = 0; limit < total; ++limit) {
        SCOPED_TRACE(limit);
        span_nodes_fail_after(limit);
        Outlined o;
        std::string out = stdout_of([&] { o = outlined('I', 2); });
        EXPECT_FALSE(o.bitmap);
        EXPECT_EQ(o.width, -7);
        // Once a limit fails the border list, every lower limit must have failed the body list,
        // which is built first.
        if (out == "outlinespans malloc error\n") {
            border_failed = true;
        } else {
            EXPECT_EQ(out, "spans malloc error\n");
            EXPECT_FALSE(border_failed);
        }
    }
    EXPECT_TRUE(border_failed);

    // The conversion then draws nothing for the character and succeeds.
    FontAttribute a = font_attributes(sans_, 32);
    a.outline_strength = 2;
    ASSERT_EQ(text2bitmap_set_font_attribute(&a), 0);
    // Half the nodes: the rendering fails partway through, and the conversion still returns 0 with
    // a positive width and leaves the block at 0.
    span_nodes_fail_after(total / 2);
    GuardedBlock block(64, 48, 0);
    BitmapInfo info = {-7, -7, -7};
    stdout_of([&] { EXPECT_EQ(block.convert('I', 4, &info), 0); });
    EXPECT_EQ(block.count_not(0), 0);
    EXPECT_GT(info.width, 0);
}

}  // namespace
