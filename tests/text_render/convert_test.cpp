// SPDX-License-Identifier: MIT
//
// Converting single characters into a caller's block.
#include <regex>

#include "text_fixture.h"

namespace {

using Convert = TextRenderTest;

// Metrics of the glyph the last conversion left in the face's slot.
const FT_Glyph_Metrics& slot_metrics() { return g_text2bitmap.face->glyph->metrics; }

// Scans rows from the bottom up over the whole pitch and returns the first row holding a byte
// other than `fill`, or -1 when every byte still equals it.
int last_covered_row(const GuardedBlock& b, uint8_t fill) {
    for (int r = static_cast<int>(b.rows()) - 1; r >= 0; --r)
        for (int c = 0; c < b.pitch(); ++c)
            if (b.at(r, c) != fill) return r;
    return -1;
}

// Each refusal must come before anything is drawn or measured: no byte of the block changes and
// `info` keeps its values.
TEST_F(Convert, RefusesBeforeLookingAtTheCharacter) {
    // -7 in every field shows whether a refused call wrote to `info`.
    BitmapInfo info = {-7, -7, -7};
    // Without a face nothing is printed.
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_convert_character('A', nullptr, 48, 64, 0, &info), -1); }), "");

    FontAttribute a = font_attributes(sans_, 32);
    ASSERT_EQ(text2bitmap_set_font_attribute(&a), 0);
    GuardedBlock block(64, 48, 0);
    struct Case {
        uint32_t height;
        BitmapInfo* info;
        const char* out;
    };
    // Height 31 is one row below the pixel size of 32, which alone triggers the first refusal; the
    // second case passes a tall enough block but no `info`.
    const Case cases[] = {
        {31, &info, "The height of the buffer to be filled with bitmap data is smaller than the font size.\n"},
        {48, nullptr, "[text2bitmap_convert_character] NULL pointer!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(stdout_of([&] {
                      EXPECT_EQ(text2bitmap_convert_character('A', block.data(), c.height, 64, 0, c.info), -1);
                  }),
                  c.out);
        // The same `info` is checked after both cases, so neither refusal may have written its
        // width.
        EXPECT_EQ(block.count_not(0), 0);
        EXPECT_EQ(info.width, -7);
    }
}

// A space has no ink: nothing of the 0x1E pre-fill changes, yet the reported width is a real
// advance.
TEST_F(Convert, SpaceDrawsNothingAndAdvancesThePen) {
    open_sans(32);
    GuardedBlock block(64, 48, 0x1E);
    BitmapInfo info;
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(block.convert(' ', 3, &info), 0); }), "");
    EXPECT_EQ(block.count_not(0x1E), 0);
    EXPECT_GT(info.width, 0);
    // horiAdvance is in 26.6 fixed point, so shifting by 6 gives whole pixels: 1280 becomes 20.
    EXPECT_EQ(info.width, slot_metrics().horiAdvance >> 6);
}

// For every style and a glyph with a descender, a space, a hyphen and a wide glyph, measuring with
// a null buffer must report the same width, height and ink width as drawing into a block of the
// same rows, pitch and pen.
TEST_F(Convert, NullBufferMeasuresLikeADrawingCall) {
    struct Style {
        const char* name;
        int32_t outline, bold_h, bold_v, italic, mono;
    };
    const Style styles[] = {
        {"plain", 0, 0, 0, 0, 0},       {"outline", 2, 0, 0, 0, 0}, {"bold", 0, 2, 3, 0, 0},
        {"italic", 0, 0, 0, 20, 0},     {"mono", 2, 0, 0, 0, 1},
    };
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    for (const Style& s : styles) {
        FontAttribute a = font_attributes(sans_, 32);
        a.outline_strength = s.outline;
        a.bold_horizontal = s.bold_h;
        a.bold_vertical = s.bold_v;
        a.italic_percent = s.italic;
        a.monochrome = s.mono;
        ASSERT_EQ(text2bitmap_set_font_attribute(&a), 0);
        // The std::string holds six characters without the terminating zero, so no conversion of
        // code 0 is made.
        for (char ch : std::string("Agj -W")) {
            SCOPED_TRACE(std::string(s.name) + " '" + ch + "'");
            GuardedBlock block(96, 64, 0);
            BitmapInfo drawn = {0, 0, 0};
            BitmapInfo measured = {0, 0, 0};
            ASSERT_EQ(block.convert(ch, 5, &drawn), 0);
            // Same rows 64, pitch 96 and pen 5 as the block above, so only the missing buffer
            // differs.
            ASSERT_EQ(text2bitmap_convert_character(ch, nullptr, 64, 96, 5, &measured), 0);
            EXPECT_EQ(measured.width, drawn.width);
            EXPECT_EQ(measured.height, drawn.height);
            EXPECT_EQ(measured.ink_width, drawn.ink_width);
            EXPECT_GT(drawn.width, 0);
            // Whatever was written lies from the pen over the ink's columns,
            // which a caller redrawing part of a line relies on.
            for (uint32_t row = 0; row < block.rows(); ++row) {
                for (int col = 0; col < block.pitch(); ++col) {
                    if (block.at(static_cast<int>(row), col) != 0) {
                        // With pen 5 and an ink width of 20, ink may only land in columns 5
                        // through 24.
                        ASSERT_TRUE(col >= 5 && col < 5 + drawn.ink_width) << row << "," << col;
                    }
                }
            }
        }
    }
}

// Coverage 0 leaves whatever the caller pre-filled, any other coverage byte is stored as it is;
// monochrome stores the foreground value instead.
TEST_F(Convert, ZeroCoverageKeepsThePreFillAndOtherValuesAreCopied) {
    PixelValues pixels = {0x00, 0xC8, 0x01, 0x00};
    FontAttribute a = font_attributes(sans_, 32);
    open_sans(a, &pixels);
    GuardedBlock zero(64, 48, 0x00);
    GuardedBlock filled(64, 48, 0x1E);
    BitmapInfo info;
    ASSERT_EQ(zero.convert('O', 10, &info), 0);
    ASSERT_EQ(filled.convert('O', 10, &info), 0);

    bool partial = false;
    for (uint32_t r = 0; r < zero.rows(); ++r) {
        for (int c = 0; c < zero.pitch(); ++c) {
            uint8_t v = zero.at(r, c);
            // The block pre-filled with 0 holds the raw coverage, so a 0 there must read 0x1E in
            // the other block and any other value must match byte for byte.
            ASSERT_EQ(filled.at(r, c), v == 0 ? 0x1E : v) << r << "," << c;
            // A value strictly between 0 and 255 proves edge coverage is copied rather than
            // rounded to full or none.
            partial |= v > 0 && v < 255;
        }
    }
    EXPECT_TRUE(partial) << "anti-aliased edges are copied as they are";

    // Monochrome writes the foreground value on exactly the covered pixels.
    a.monochrome = 1;
    snprintf(a.font_path, sizeof a.font_path, "%s", sans_.c_str());
    ASSERT_EQ(text2bitmap_set_font_attribute(&a), 0);
    GuardedBlock mono(64, 48, 0x1E);
    ASSERT_EQ(mono.convert('O', 10, &info), 0);
    // Compared against the anti-aliased block: each pixel that rendering touched must hold the
    // foreground 0xC8, every other pixel the pre-fill 0x1E.
    for (uint32_t r = 0; r < zero.rows(); ++r)
        for (int c = 0; c < zero.pitch(); ++c)
            ASSERT_EQ(mono.at(r, c), zero.at(r, c) == 0 ? 0x1E : 0xC8) << r << "," << c;
}

// A block exactly one pixel size tall has no room below the baseline, so a descending glyph is
// moved up until its lowest row lands on the block's last row.
TEST_F(Convert, DescenderMovesTheWholeGlyphUp) {
    open_sans(32);
    GuardedBlock tall(48, 48, 0);
    GuardedBlock exact(48, 32, 0);
    BitmapInfo info;
    ASSERT_EQ(tall.convert('g', 4, &info), 0);
    ASSERT_EQ(exact.convert('g', 4, &info), 0);
    ASSERT_TRUE(exact.guards_intact());

    // In the tall block the descender passes row 31; in the exact block the
    // glyph's last row is the block's last row and nothing else changes.
    int tall_last = last_covered_row(tall, 0);
    ASSERT_GT(tall_last, 31);
    EXPECT_EQ(last_covered_row(exact, 0), 31);
    // If the tall block's last ink is row 37, shift is 6: exact row 0 must equal tall row 6, and
    // tall rows 0 to 5 must be empty.
    int shift = tall_last - 31;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) ASSERT_EQ(exact.at(r, c), tall.at(r + shift, c)) << r << "," << c;
    for (int r = 0; r < shift; ++r)
        for (int c = 0; c < 48; ++c) ASSERT_EQ(tall.at(r, c), 0);
}

// Ink above row 0 of the block is dropped, while the rows that fit are copied from the glyph's
// bitmap at their shifted place.
TEST_F(Convert, RowsAboveTheBlockAreSkipped) {
    open_sans(32);
    // Find a glyph that reaches above one em (an accented capital).
    FT_Face face = g_text2bitmap.face;
    int32_t code = 0;
    // Scans codes 0xC0 to 0x24F and stops at the first glyph whose top bearing, in whole pixels,
    // is over the pixel size of 32.
    for (int32_t c = 0xC0; c < 0x250 && code == 0; ++c) {
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) continue;
        if ((face->glyph->metrics.horiBearingY >> 6) > 32) code = c;
    }
    ASSERT_NE(code, 0) << "no glyph of DejaVu Sans reaches above 32 pixels";

    const int rows = 64;
    GuardedBlock block(64, rows, 0);
    BitmapInfo info;
    ASSERT_EQ(block.convert(code, 8, &info), 0);
    EXPECT_TRUE(block.guards_intact());
    const FT_GlyphSlot slot = face->glyph;
    // The baseline sits at row 32, so a bearing of 36 pixels gives top -4: block row 0 then shows
    // source row 4.
    const int top = 32 - static_cast<int>(slot->metrics.horiBearingY >> 6);
    ASSERT_LT(top, 0);
    // Block row y holds source row y - top; the rows above row 0 are gone.
    const FT_Bitmap& bm = slot->bitmap;
    bool row0_covered = false;
    for (int y = 0; y < rows; ++y) {
        for (int c = 0; c < 64 - 8; ++c) {
            int sr = y - top;
            uint8_t want = 0;
            // Columns and rows the glyph's bitmap does not reach must stay at the pre-fill 0.
            if (sr < static_cast<int>(bm.rows) && c < bm.pitch) want = bm.buffer[sr * bm.pitch + c];
            ASSERT_EQ(block.at(y, 8 + c), want) << y << "," << c;
            row0_covered |= y == 0 && want != 0;
        }
    }
    // Ink in row 0 shows the cut fell inside the glyph, not in empty space above it.
    EXPECT_TRUE(row0_covered);
}

// A 128-wide block at pen 54 gives the unclipped drawing against which the 64-wide block is
// compared.
TEST_F(Convert, ClipsAtTheRightEdgeAndLeftOfColumnZero) {
    open_sans(32);
    GuardedBlock wide(128, 48, 0);
    BitmapInfo wide_info;
    ASSERT_EQ(wide.convert('W', 54, &wide_info), 0);
    // Both metrics are 26.6 fixed point; the shift turns them into whole pixels.
    const int32_t advance = static_cast<int32_t>(slot_metrics().horiAdvance >> 6);
    const int32_t bearing_x = static_cast<int32_t>(slot_metrics().horiBearingX >> 6);

    // Pitch 64 at pen 54: the left bearing shortens the room, so columns
    // from 64 - bearing on are dropped, never wrapped into the next row.
    ASSERT_GT(bearing_x, 0);
    GuardedBlock narrow(64, 48, 0);
    BitmapInfo info;
    ASSERT_EQ(narrow.convert('W', 54, &info), 0);
    EXPECT_TRUE(narrow.guards_intact());
    for (int r = 0; r < 48; ++r)
        for (int c = 0; c < 64; ++c)
            ASSERT_EQ(narrow.at(r, c), c < 64 - bearing_x ? wide.at(r, c) : 0) << r << "," << c;
    // The reported width never drops below the room from the pen to the pitch, here 64 - 54 = 10.
    EXPECT_EQ(info.width, std::max(advance, 64 - 54));

    // A pen at or beyond pitch - bearing draws nothing and still advances.
    GuardedBlock none(64, 48, 0);
    // Here the glyph's first ink column falls exactly at the pitch, so nothing of it fits.
    ASSERT_EQ(none.convert('W', 64 - bearing_x, &info), 0);
    EXPECT_EQ(none.count_not(0), 0);
    EXPECT_EQ(info.width, advance);

    // A pen left of column 0 drops the glyph's first columns.
    GuardedBlock at_zero(128, 48, 0);
    ASSERT_EQ(at_zero.convert('W', 0, &info), 0);
    GuardedBlock left(128, 48, 0);
    // At pen -5, every column c shows what column c + 5 shows at pen 0, and the last five columns
    // are left at 0.
    ASSERT_EQ(left.convert('W', -5, &info), 0);
    EXPECT_TRUE(left.guards_intact());
    for (int r = 0; r < 48; ++r)
        for (int c = 0; c < 128; ++c)
            ASSERT_EQ(left.at(r, c), c + 5 < 128 ? at_zero.at(r, c + 5) : 0) << r << "," << c;
}

// 0x10FFFD maps to glyph index 0 in this font, and the conversion still succeeds and draws that
// glyph.
TEST_F(Convert, CodeMissingFromTheFontDrawsTheMissingGlyph) {
    open_sans(32);
    ASSERT_EQ(FT_Get_Char_Index(g_text2bitmap.face, 0x10FFFD), 0u);
    GuardedBlock block(64, 48, 0);
    BitmapInfo info;
    EXPECT_EQ(block.convert(0x10FFFD, 2, &info), 0);
    EXPECT_GT(block.count_not(0), 0);
    EXPECT_GT(info.width, 0);
}

// With outline strength 2 the whole bounding rectangle is written, uncovered parts with the
// background value, starting at the pen column.
TEST_F(Convert, OutlinedGlyphFillsItsRectangleWithTheBackground) {
    PixelValues pixels = {0x1E, 0xFF, 0x01, 0x00};
    FontAttribute a = font_attributes(sans_, 32);
    a.outline_strength = 2;
    open_sans(a, &pixels);
    GuardedBlock block(64, 48, 0);
    BitmapInfo info;
    ASSERT_EQ(block.convert('H', 6, &info), 0);
    EXPECT_TRUE(block.guards_intact());

    // Every written pixel lies in one rectangle, and all of it is written.
    int min_r = 1000, max_r = -1, min_c = 1000, max_c = -1, written = 0;
    // Every pixel value in use is non-zero and the block is pre-filled with 0, so any zero byte is
    // one the conversion left alone.
    bool border = false, body = false, background = false;
    for (int r = 0; r < 48; ++r) {
        for (int c = 0; c < 64; ++c) {
            uint8_t v = block.at(r, c);
            if (v == 0) continue;
            ++written;
            min_r = std::min(min_r, r), max_r = std::max(max_r, r);
            min_c = std::min(min_c, c), max_c = std::max(max_c, c);
            border |= v == 0x01;
            body |= v >= 0x02 && v != 0x1E;
            background |= v == 0x1E;
        }
    }
    ASSERT_GT(written, 0);
    // For rows 8 to 40 and columns 6 to 30, 33 * 25 = 825 written bytes, with no unwritten hole
    // inside.
    EXPECT_EQ(written, (max_r - min_r + 1) * (max_c - min_c + 1));
    // The rectangle begins at the pen, 6.
    EXPECT_EQ(min_c, 6);
    EXPECT_TRUE(border && body && background);
}

// Strength 8 at 32 pixels adds four pixels around 'g', more than 32 rows, so the conversion
// refuses and prints the height it would have needed.
TEST_F(Convert, OutlinedGlyphTallerThanTheBlockIsRefused) {
    FontAttribute a = font_attributes(sans_, 32);
    a.outline_strength = 8;  // a four-pixel border
    open_sans(a);
    GuardedBlock block(64, 32, 0);
    BitmapInfo info = {-7, -7, -7};
    std::string out = stdout_of([&] { EXPECT_EQ(block.convert('g', 0, &info), -1); });
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out, m, std::regex(
        "Error: converted bitmap height \\[([0-9]+)\\] exceeds the buffer height \\[32\\]\n")))
        << out;
    // The height printed is the outlined bitmap's own, larger than the block.
    EXPECT_GT(std::stoi(m[1]), 32);
    EXPECT_EQ(block.count_not(0), 0);
    EXPECT_EQ(info.width, -7);
}

}  // namespace
