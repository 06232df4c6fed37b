// SPDX-License-Identifier: MIT
//
// The public header from C, and the stampel-text tool end to end.
#include <cstddef>

#include "support/sim_root.h"
#include "text_fixture.h"

// Checked index by index against the cpp array below, so index i must name the same size or offset
// on both sides of the language boundary.
extern "C" size_t text2bitmap_c_layout(int which);

namespace {

TEST(PublicHeader, CompilesAsCWithTheSameLayout) {
    // The order of this array is the contract: entry i is compared with text2bitmap_c_layout(i),
    // so a new entry goes at the end and the loop count grows with it.
    const size_t cpp[] = {sizeof(FontAttribute),      sizeof(PixelValues), sizeof(BitmapInfo),
                          sizeof(Text2BitmapVersion), sizeof(StringMask),  offsetof(StringMask, spacing),
                          offsetof(FontAttribute, monochrome)};
    // The count 7 is the length of cpp.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(text2bitmap_c_layout(i), cpp[i]) << i;
}

class TextTool : public testing::Test {
protected:
    void SetUp() override {
        // Stops here with the package hint rather than letting each run fail later on a font the
        // tool cannot open.
        ASSERT_TRUE(file_exists(font_)) << font_ << " is missing: install Debian's fonts-dejavu-core package";
    }
    std::string font_ = dejavu_path("DejaVuSans.ttf");
};

// Width and height from the header line, the legend, and the rows after it.
void expect_mask_output(const ProgramResult& r, unsigned* width, unsigned* height) {
    // An ASSERT here only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(sscanf(lines[0].c_str(), "%u x %u", width, height), 2) << lines[0];
    EXPECT_EQ(lines[1], "legend: 1 covered, 0 uncovered inside a glyph's box, * outside every glyph's box");
    // One header line and the legend, then one line per row: a height of 30 gives 32 lines.
    ASSERT_EQ(lines.size(), *height + 2u);
    for (size_t i = 2; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), *width) << i;
        // Each row is exactly width characters, drawn only from '1', '0' and '*'.
        ASSERT_EQ(lines[i].find_first_not_of("10*"), std::string::npos) << lines[i];
    }
}

TEST_F(TextTool, PrintsTheMaskOfAString) {
    unsigned w = 0, h = 0;
    ProgramResult plain = run_program("stampel-text", {font_, "24", "Hi°"});
    ASSERT_NO_FATAL_FAILURE(expect_mask_output(plain, &w, &h));
    EXPECT_GT(w, 20u);
    EXPECT_GT(h, 10u);
    EXPECT_NE(plain.out.find('1'), std::string::npos);

    unsigned aw = 0, ah = 0;
    ProgramResult aligned =
        run_program("stampel-text", {font_, "24", "Hi°", "--outline", "2", "--bold-h", "1", "--italic", "20",
                                     "--align", "32", "8"});
    ASSERT_NO_FATAL_FAILURE(expect_mask_output(aligned, &aw, &ah));
    // --align 32 8 rounds the width up to a multiple of 32 and the height up to a multiple of 8.
    EXPECT_EQ(aw % 32, 0u);
    EXPECT_EQ(ah % 8, 0u);
    EXPECT_GT(aw, w);
}

TEST_F(TextTool, RefusesBadArguments) {
    // Each case is malformed: no operands, no text, a size that is not a number, an option without
    // its value, --align with one of its two values, and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {font_, "24"},
        {font_, "big", "Hi"},
        {font_, "24", "Hi", "--outline"},
        {font_, "24", "Hi", "--align", "16"},
        {font_, "24", "Hi", "--frobnicate", "1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        ProgramResult r = run_program("stampel-text", args);
        // Usage errors exit with status 2, print the usage on stderr and nothing on stdout.
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_NE(r.err.find("Usage: stampel-text [OPTION]... FONT SIZE TEXT"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Well-formed arguments whose value the tool then rejects exit with 1, not the usage status 2.
    ProgramResult odd = run_program("stampel-text", {font_, "24", "Hi", "--align", "12", "8"});
    EXPECT_EQ(odd.exit_status, 1);
    ProgramResult missing = run_program("stampel-text", {"/nonexistent/font.ttf", "24", "Hi"});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_NE(missing.err.find("stampel-text: cannot open font /nonexistent/font.ttf: No such file or directory"),
              std::string::npos)
        << missing.err;
}

TEST_F(TextTool, NamesTheCharactersTheFontLacks) {
    // DejaVu Sans has no CJK ideographs: both show as the missing-glyph box,
    // each named once; options may follow the text.
    ProgramResult r = run_program("stampel-text", {font_, "24", "A\u4e2d\u4e2dB\u6587", "--spacing", "2"});
    unsigned w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(expect_mask_output(r, &w, &h));
    const std::vector<std::string> warnings = split_lines(r.err);
    ASSERT_EQ(warnings.size(), 2u) << r.err;
    EXPECT_EQ(warnings[0].rfind("stampel-text: warning: the font has no glyph for U+4E2D", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1].rfind("stampel-text: warning: the font has no glyph for U+6587", 0), 0u) << warnings[1];

    // A string the font fully covers runs with an empty stderr.
    ProgramResult covered = run_program("stampel-text", {font_, "24", "AB"});
    EXPECT_EQ(covered.exit_status, 0);
    EXPECT_EQ(covered.err, "");
}

}  // namespace
