// SPDX-License-Identifier: MIT
//
// stampel-glyphs run on DejaVu Sans: the sets it writes must be ones the
// same-as-fast-OSD composition can copy from without reading outside a glyph.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "overlay/fastosd/glyph_sets.h"
#include "support/sim_root.h"
#include "tools/tool_fixture.h"

namespace {

struct SetShape {
    int res_index;
    int file_number;
    uint32_t cell_width;
    uint32_t cell_height;
};

const SetShape kShapes[] = {
    {0, 3, 16, 48},
    {1, 2, 12, 24},
    {2, 1, 12, 24},
    {3, 4, 16, 48},
};

TEST(GlyphsTool, WritesFourSetsTheCompositionCanCopyFrom) {
    ASSERT_TRUE(font_available()) << kTestFont << " is missing (package fonts-dejavu-core)";
    TempSimRoot dir;
    const std::string out_dir = dir.path() + "/sets";
    ProgramResult run = run_program("stampel-glyphs", {kTestFont, out_dir});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;

    const std::string expected_codes =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz -/:.";
    for (const SetShape& shape : kShapes) {
        SCOPED_TRACE("set " + std::to_string(shape.file_number));
        const std::string index = dir.read_file("sets/" + std::to_string(shape.file_number) + "_f_i.bin");
        const std::string memory = dir.read_file("sets/" + std::to_string(shape.file_number) + "_f_m.bin");
        ASSERT_EQ(index.size(), 1072u);
        ASSERT_FALSE(memory.empty());
        const uint8_t* index_mem = reinterpret_cast<const uint8_t*>(index.data());
        const uint8_t* glyphs = reinterpret_cast<const uint8_t*>(memory.data());

        const GlyphIndexEntry cell = glyph_index_entry(index_mem, 0);
        EXPECT_EQ(cell.code, static_cast<uint32_t>('0'));
        EXPECT_EQ(cell.width, shape.cell_width);
        EXPECT_EQ(cell.height, shape.cell_height);

        for (int i = 0; i < kGlyphIndexSearched; ++i) {
            const GlyphIndexEntry e = glyph_index_entry(index_mem, i);
            const char code = static_cast<char>(e.code);
            SCOPED_TRACE(std::string("character '") + code + "'");
            EXPECT_EQ(e.code, static_cast<uint32_t>(static_cast<unsigned char>(expected_codes[i])));
            EXPECT_EQ(e.height, shape.cell_height);
            const uint32_t advance = glyph_advance(shape.res_index, static_cast<uint8_t>(code), cell.width, e.width);
            ASSERT_GE(e.width, advance);
            ASSERT_LE(static_cast<uint64_t>(e.offset) + static_cast<uint64_t>(e.width) * e.height, memory.size());

            // Columns the composition does not copy stay empty, so no ink is cut off.
            uint32_t ink = 0;
            for (uint32_t r = 0; r < e.height; ++r) {
                for (uint32_t c = 0; c < e.width; ++c) {
                    const uint8_t v = glyphs[e.offset + r * e.width + c];
                    if (c >= advance) {
                        EXPECT_EQ(v, 0) << "row " << r << " column " << c;
                    }
                    if (v > 128) ++ink;
                }
            }
            if (code == ' ') {
                EXPECT_EQ(ink, 0u);
            } else {
                EXPECT_GT(ink, 0u);
            }
        }
        // The background value would show see-through inside a glyph.
        EXPECT_EQ(memory.find(static_cast<char>(30)), std::string::npos);
    }
}

TEST(GlyphsTool, RefusesBadArguments) {
    TempSimRoot dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{}, 2, "Usage: "},
        {{kTestFont}, 2, "Usage: "},
        {{dir.path() + "/none.ttf", dir.path() + "/sets"}, 1, "stampel-glyphs: cannot open font "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        ProgramResult run = run_program("stampel-glyphs", c.args);
        EXPECT_EQ(run.exit_status, c.status);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_FALSE(dir.exists("sets/3_f_i.bin"));
}

TEST(GlyphsTool, ChecksTheFontBeforeItMakesOnlyTheNamedFolder) {
    ASSERT_TRUE(font_available()) << kTestFont << " is missing (package fonts-dejavu-core)";
    TempSimRoot dir;
    dir.write_file("broken.ttf", "not a font");
    struct Case {
        std::string font;
        std::string out;  // relative to the scratch folder
        int status;
        const char* err;
        const char* absent;  // must not exist afterwards ("" when the folder is made)
    };
    const Case cases[] = {
        // A font FreeType cannot read fails before the folder is made.
        {dir.path() + "/broken.ttf", "sets", 1, "stampel-glyphs: cannot open font ", "sets"},
        // A missing parent is never made.
        {kTestFont, "no/such/sets", 1, "stampel-glyphs: cannot create folder ", "no"},
        // The named folder itself is made when its parent exists.
        {kTestFont, "sets", 0, "", ""},
        // ...and an existing one is used as it is.
        {kTestFont, "sets", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font + " " + c.out);
        ProgramResult run = run_program("stampel-glyphs", {c.font, dir.host_path(c.out)});
        EXPECT_EQ(run.exit_status, c.status) << run.err;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        if (*c.absent) {
            EXPECT_FALSE(dir.exists(c.absent));
        } else {
            EXPECT_TRUE(dir.exists(c.out + "/4_f_m.bin"));
        }
    }
}

}  // namespace
