// SPDX-License-Identifier: MIT
//
// Texts of the same-as-fast-OSD mode: glyph copying, row lengths and
// advances, and the bounds kept whatever the glyph set says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/stamp.h"
#include "overlay/buffer/area_result.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/fastosd/glyph_text_area.h"
#include "overlay/buffer/overlay_buffer.h"
#include "support/fastosd_resources.h"
#include "support/mapped_buffer.h"

namespace {

// A loaded glyph set whose glyph bytes equal the character code.
struct GlyphSet {
    // The FontResource given to the composer is filled directly here rather than by
    // load_stream_font_resource_to_mem.
    FontResource loaded;

    explicit GlyphSet(const std::vector<TestGlyph>& glyphs) {
        GlyphSetImage image = test_glyph_set(glyphs);
        // The lookup is built from image.index before the vectors are moved into the resource,
        // because image.index is left empty by the move.
        loaded.lookup = make_glyph_lookup(image.index.data());
        loaded.font_index_mem = std::move(image.index);
        loaded.font_mem = std::move(image.memory);
        loaded.loaded = 1;
    }
};

// One glyph for each character of codes, all w columns by h rows.
std::vector<TestGlyph> cells(const std::string& codes, uint32_t w, uint32_t h) {
    std::vector<TestGlyph> glyphs;
    for (char c : codes) glyphs.push_back({static_cast<uint8_t>(c), w, h});
    return glyphs;
}

class FastOsdArea : public testing::Test {
protected:
    // Maps the simulated overlay buffer that destination() and area() read.
    void SetUp() override { ASSERT_TRUE(map_sim_overlay(root, {})); }
    void TearDown() override { unmap_sim_overlay(); }

    // The glyph set of resolution `res_index` the next texts are drawn from.
    void use(const GlyphSet& set, int res_index) {
        // Only a pointer is kept, so the GlyphSet passed in must outlive the compose calls that
        // use it.
        set_ = &set.loaded;
        res_index_ = res_index;
    }
    // Composes `text` into area 11 of stream 1 at the start of slot 3.
    int compose(TextView& item, const char* text, uint32_t stream_width = 1920, std::string* out = nullptr) {
        snprintf(item.text, sizeof item.text, "%s", text);
        uint32_t size = 0;
        testing::internal::CaptureStdout();
        int result = insert_string_ovlerylay_cpio_same_fastosd(1, 11, destination(), item, *set_, res_index_,
                                                               text_look(default_stamp()), stream_width, &size,
                                                               stream_budget);
        // Buffered printf output is flushed first so that it reaches the capture before the
        // capture ends.
        fflush(stdout);
        std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        // Records the size the call reports, also when the call fails.
        last_size = size;
        return result;
    }
    uint8_t* destination() { return stream_slot_start(3); }
    const OverlayArea& area() { return overlay_inserts[1].areas[11]; }
    // Rows lie pitch bytes apart in the destination, so a column runs from 0 to pitch - 1.
    uint8_t pixel(int row, int column) { return destination()[row * area().pitch + column]; }

    TempSimRoot root;
    TextView item{};
    const FontResource* set_ = nullptr;
    int res_index_ = 0;
    uint32_t last_size = 0;
};

TEST_F(FastOsdArea, CopiesGlyphsAtTheirPenColumns) {
    GlyphSet set(cells("0123456789:", 16, 48));
    use(set, 0);
    item.show = true;
    item.x = 1762;
    item.y = 1033;
    // The advances sum to 54 columns. The width rounds up to 56 (a multiple of 4), the pitch to 64
    // (a multiple of 32), and x 1762 rounds down to 1760.
    ASSERT_EQ(compose(item, "20:1"), 0);
    // Advances at 1920 x 1080: digits 16, ":" 6, "1" 16.
    EXPECT_EQ(area().width, 56);
    EXPECT_EQ(area().pitch, 64);
    EXPECT_EQ(area().height, 48);
    EXPECT_EQ(area().total_size, 64u * 48);
    EXPECT_EQ(area().start_x, 1760);
    EXPECT_EQ(area().start_y, 1032);
    EXPECT_EQ(area().clut_offset, 6144u);
    EXPECT_EQ(last_size, 64u * 48);
    // The first and last rows both carry every glyph, because each glyph is 48 rows high, like the
    // area.
    for (int row : {0, 47}) {
        EXPECT_EQ(pixel(row, 0), '2');
        EXPECT_EQ(pixel(row, 15), '2');
        EXPECT_EQ(pixel(row, 16), '0');
        EXPECT_EQ(pixel(row, 32), ':');
        EXPECT_EQ(pixel(row, 37), ':');
        EXPECT_EQ(pixel(row, 38), '1');
        EXPECT_EQ(pixel(row, 53), '1');
        EXPECT_EQ(pixel(row, 54), 30);  // background past the pen
    }
}

TEST_F(FastOsdArea, RowLengthAndAdvanceRules) {
    struct Case {
        const char* text;
        int res_index;
        uint32_t cell_width;
        uint16_t pitch;
        uint16_t width;
    };
    // The width is the sum of the advances rounded up to a multiple of 4, and the pitch is that
    // width rounded up to 32. For example, "71" at index 3 is 16 + 20 = 36 wide with a pitch of
    // 64.
    const Case cases[] = {
        {"WW", 0, 16, 64, 44},   // every W gets two cells; advance 22
        {"W", 1, 12, 32, 16},    // advance 15 rounded up to 4
        {"00", 2, 12, 32, 24},   // at 848 x 480 "0" advances by its glyph width (13) less one
        {"00", 0, 16, 32, 32},
        {"/", 3, 16, 32, 8},
        // The row covers the glyphs' own advances: "1" at 2496 x 1872 is wider
        // than its cell, and a cell of no width has only its advances.
        {"71", 3, 16, 64, 36},
        {"1", 0, 0, 32, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TestGlyph> glyphs = cells("0/W71", c.cell_width, 24);
        glyphs.push_back({'0', 13, 24});  // a later "0" is never found: the first match wins
        // At index 2, the first '0' is made 13 wide, so each one advances by 12 and "00" is 24
        // wide.
        if (c.res_index == 2) glyphs[0].width = 13;
        GlyphSet set(glyphs);
        use(set, c.res_index);
        item.show = true;
        ASSERT_EQ(compose(item, c.text), 0);
        EXPECT_EQ(area().pitch, c.pitch);
        EXPECT_EQ(area().width, c.width);
    }
}

TEST_F(FastOsdArea, EmptyTextGivesAnEnabledAreaOfSizeZero) {
    GlyphSet set(cells("0", 16, 48));
    use(set, 0);
    // item.show stays false here. The empty text still enables the area, which takes its height of
    // 48 from the glyph set and has no bytes.
    ASSERT_EQ(compose(item, ""), 0);
    EXPECT_EQ(area().enable, 1);
    EXPECT_EQ(area().width, 0);
    EXPECT_EQ(area().pitch, 0);
    EXPECT_EQ(area().height, 48);
    EXPECT_EQ(area().total_size, 0u);
    EXPECT_EQ(last_size, 0u);
}

TEST_F(FastOsdArea, HiddenTextKeepsItsSizeButShowsOnlyBackground) {
    GlyphSet set(cells("CAM01", 16, 48));
    use(set, 0);
    item.show = false;
    // "CAM01" is five glyphs of 16 columns, 80 in all, so the pitch is 96. Even with show off,
    // every byte is written with the background value 30.
    ASSERT_EQ(compose(item, "CAM01"), 0);
    EXPECT_EQ(area().total_size, 96u * 48);
    for (uint32_t i = 0; i < area().total_size; i++) ASSERT_EQ(destination()[i], 30) << i;
}

TEST_F(FastOsdArea, MissingCharacterFailsAndWritesNothing) {
    GlyphSet set(cells("0123456789", 16, 48));
    use(set, 0);
    item.show = true;
    item.x = 1576;
    item.y = 1032;
    // A first text that succeeds gives the area a known state to compare against after the failing
    // call.
    ASSERT_EQ(compose(item, "12"), 0);
    const OverlayArea before = area();
    std::string out;
    EXPECT_EQ(compose(item, "1?2", 1920, &out), -1);
    EXPECT_EQ(out,
              "Char(?) not found in font_index_mem_addr\n"
              "---->insert_string_ovlerylay_cpio_same_fastosd:1404 text_string_convert error!!!\n"
              "Insert str overlay failed, str:1?2 pos(1576, 1032)\n");
    // The failing call leaves the area record byte for byte as the earlier text left it.
    EXPECT_EQ(memcmp(&before, &area(), sizeof before), 0);
}

TEST_F(FastOsdArea, AreaPastTheRightEdgeMovesLeft) {
    GlyphSet set(cells("0123456789:", 16, 48));
    use(set, 0);
    item.x = 1900;
    std::string out;
    // Six digits of 16 columns and two colons of 6 make 108 columns. From x 1900 they would end at
    // 2008, so the area starts at 1920 - 108 = 1812 and a warning is printed.
    ASSERT_EQ(compose(item, "20:01:52", 1920, &out), 0);
    EXPECT_EQ(area().width, 108);
    EXPECT_EQ(area().start_x, 1920 - 108);
    EXPECT_EQ(out, "****Waring Invalid off_x:1812 w:108 s:1 a:11, auto adjust\n,");
}

TEST_F(FastOsdArea, OverBudgetAreaIsNotWritten) {
    GlyphSet set(cells("0", 16, 48));
    use(set, 0);
    snprintf(item.text, sizeof item.text, "%s", "00");
    uint32_t size = 0;
    // The budget is one byte short of the 32 × 48 bytes that "00" needs.
    EXPECT_EQ(insert_string_ovlerylay_cpio_same_fastosd(1, 11, destination(), item, set.loaded, 0,
                                                        text_look(default_stamp()), 1920, &size, 32 * 48 - 1),
              kAreaOverBudget);
    // The size still reports what was needed, but the area stays disabled and the destination
    // untouched.
    EXPECT_EQ(size, 32u * 48);
    EXPECT_EQ(area().enable, 0);
    EXPECT_EQ(destination()[0], 0);
}

// A broken glyph set is clipped: nothing is read or written outside the
// glyph memory or the area (AddressSanitizer watches the heap reads).
TEST_F(FastOsdArea, BrokenGlyphSetsAreClipped) {
    {
        SCOPED_TRACE("glyph taller than the area");
        GlyphSet set({{'0', 16, 24}, {'8', 16, 200}});
        use(set, 0);
        item.show = true;
        ASSERT_EQ(compose(item, "8"), 0);
        // The area keeps a height of 24, and only the first 24 rows of the 200-row '8' are copied.
        EXPECT_EQ(area().height, 24);
        EXPECT_EQ(pixel(23, 0), '8');
    }
    {
        SCOPED_TRACE("advances wider than the cells");
        GlyphSet set({{'0', 2, 4}, {'/', 10, 4}});
        use(set, 0);
        // Four '/' advancing 10 columns each fill 40 columns of the 64-byte pitch. Column 40 stays
        // background, and the second row is drawn as well.
        ASSERT_EQ(compose(item, "////"), 0);
        EXPECT_EQ(area().pitch, 64);
        EXPECT_EQ(area().width, 40);
        EXPECT_EQ(pixel(0, 39), '/');
        EXPECT_EQ(pixel(0, 40), 30);
        EXPECT_EQ(pixel(1, 0), '/');
    }
    {
        SCOPED_TRACE("advance past the end of the glyph memory");
        GlyphSet set({{'0', 16, 4}, {'-', 2, 4}});
        use(set, 0);
        // '-' is the last glyph in memory and two columns wide. Its last row is copied only over
        // those two columns, so column 2 holds background rather than bytes from past the end of
        // the glyph memory.
        ASSERT_EQ(compose(item, "-"), 0);
        EXPECT_EQ(pixel(3, 1), '-');
        EXPECT_EQ(pixel(3, 2), 30);
    }
}

}  // namespace
