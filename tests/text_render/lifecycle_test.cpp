// SPDX-License-Identifier: MIT
//
// Starting and stopping the library, font attributes and the version record.
#include "support/sim_root.h"
#include "text_fixture.h"

namespace {

// An 8-pixel bitmap font with one glyph: FreeType opens it but refuses any
// other pixel size.
const char kTinyBdf[] =
    "STARTFONT 2.1\n"
    "FONT -misc-tiny-medium-r-normal--8-80-75-75-c-40-iso10646-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 4 8 0 -1\n"
    "STARTPROPERTIES 2\nFONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\n"
    "CHARS 1\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 3 5 0 0\n"
    "BITMAP\n40\nA0\nE0\nA0\nA0\nENDCHAR\n"
    "ENDFONT\n";

using Lifecycle = TextRenderTest;

TEST_F(Lifecycle, StartsWithDefaultPixelValuesAndReportsItsVersion) {
    // The first init with a null record must print nothing and fill in the default pixel values
    // that the following checks read back from the shared state.
    EXPECT_EQ(stdout_of([] { EXPECT_EQ(text2bitmap_lib_init(nullptr), 0); }), "");
    const PixelValues& p = g_text2bitmap.pixels;
    EXPECT_EQ(p.background, 0x00);
    EXPECT_EQ(p.foreground, 0xFF);
    EXPECT_EQ(p.outline, 0x01);
    EXPECT_EQ(p.reserved, 0x00);

    Text2BitmapVersion v;
    // Prefilling with 0x5A makes any field or description byte that the call skips show up, since
    // none of the expected values is 0x5A.
    memset(&v, 0x5A, sizeof v);
    EXPECT_EQ(text2bitmap_get_version(&v), 0);
    EXPECT_EQ(v.major, 1u);
    EXPECT_EQ(v.minor, 0u);
    EXPECT_EQ(v.patch, 0u);
    EXPECT_EQ(v.date, 0x20130924u);
    const char text[] = "OSD text-to-bitmap Library";
    EXPECT_EQ(memcmp(v.description, text, sizeof text), 0);
    // Every byte after the description's NUL must be zero, so the call writes the whole
    // description field and not just the string.
    for (size_t i = sizeof text; i < sizeof v.description; ++i) EXPECT_EQ(v.description[i], 0) << i;
}

// A second init while started only prints a notice and returns 0; the first call's pixel values
// stay, as both the stored record and the bytes a monochrome conversion writes show.
TEST_F(Lifecycle, SecondInitKeepsTheFirstPixelValuesAndRestartWorks) {
    PixelValues first = {0x1E, 0xC8, 0x02, 0x00};
    PixelValues other = {0x09, 0x09, 0x09, 0x09};
    ASSERT_EQ(text2bitmap_lib_init(&first), 0);
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_lib_init(&other), 0); }),
              "text2bitmap_lib_init has been called.\n");
    EXPECT_EQ(g_text2bitmap.pixels.foreground, 0xC8);
    EXPECT_EQ(g_text2bitmap.pixels.background, 0x1E);

    // Monochrome conversions write the foreground value the first init gave.
    FontAttribute a = font_attributes(sans_, 24);
    a.monochrome = 1;
    ASSERT_EQ(text2bitmap_set_font_attribute(&a), 0);
    GuardedBlock block(32, 36, 0);
    BitmapInfo info;
    ASSERT_EQ(block.convert('I', 4, &info), 0);
    EXPECT_GT(block.count_not(0), 0);
    // Each byte is either 0 or the first init's foreground 0xC8, so monochrome output has no
    // in-between coverage levels and never uses the second init's 0x09.
    for (uint32_t r = 0; r < block.rows(); ++r)
        for (int c = 0; c < block.pitch(); ++c) ASSERT_TRUE(block.at(r, c) == 0 || block.at(r, c) == 0xC8);

    // Stopped, the library has no face; started again it takes new values
    // and opens fonts.
    EXPECT_EQ(text2bitmap_lib_deinit(), 0);
    // Once stopped, the same conversion returns -1 because the library no longer holds a face,
    // even though the attribute record is still set.
    EXPECT_EQ(block.convert('I', 4, &info), -1);
    // Starting again prints no notice, so deinit cleared the started state; the new pixel values
    // then replace the old ones.
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_lib_init(&other), 0); }), "");
    EXPECT_EQ(g_text2bitmap.pixels.foreground, 0x09);
    // The same attribute opens again, which needs the FreeType library that the restart brought
    // back.
    EXPECT_EQ(text2bitmap_set_font_attribute(&a), 0);
}

TEST_F(Lifecycle, DeinitBeforeInitDoesNothing) {
    // Deinit with nothing started prints nothing, returns 0 and leaves the started flag and
    // library handle at zero.
    EXPECT_EQ(stdout_of([] { EXPECT_EQ(text2bitmap_lib_deinit(), 0); }), "");
    EXPECT_EQ(g_text2bitmap.initialised, 0u);
    EXPECT_EQ(g_text2bitmap.library, nullptr);
}

TEST_F(Lifecycle, GetBeforeAnySetLeavesTheRecordUntouched) {
    // With no font set, get prints a notice and returns 0 yet writes nothing; the 0x5A prefill and
    // the byte comparison prove no field changed.
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    FontAttribute a;
    memset(&a, 0x5A, sizeof a);
    FontAttribute before = a;
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_get_font_attribute(&a), 0); }),
              "None font attribute is set.\n");
    EXPECT_EQ(memcmp(&a, &before, sizeof a), 0);
}

TEST_F(Lifecycle, SetThenGetReturnsEveryAttribute) {
    FontAttribute set = font_attributes(sans_, 40);
    set.outline_strength = 2;
    set.bold_vertical = 3;
    set.bold_horizontal = 4;
    set.italic_percent = -15;
    set.monochrome = 1;
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    for (int round = 0; round < 2; ++round) {
        // Setting an identical record twice is silent both times and leaves font_set at 1.
        EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_set_font_attribute(&set), 0); }), "");
    }
    EXPECT_EQ(g_text2bitmap.font_set, 1u);

    FontAttribute got;
    memset(&got, 0x5A, sizeof got);
    ASSERT_EQ(text2bitmap_get_font_attribute(&got), 0);
    EXPECT_STREQ(got.font_path, sans_.c_str());
    // The path is padded with NULs to the end of its field, so no byte of the 0x5A prefill
    // survives the copy.
    for (size_t i = sans_.size(); i < sizeof got.font_path; ++i) ASSERT_EQ(got.font_path[i], 0) << i;
    EXPECT_EQ(got.pixel_size, 40u);
    EXPECT_EQ(got.outline_strength, 2);
    EXPECT_EQ(got.bold_vertical, 3);
    EXPECT_EQ(got.bold_horizontal, 4);
    EXPECT_EQ(got.italic_percent, -15);
    EXPECT_EQ(got.monochrome, 1);
}

TEST_F(Lifecycle, NullRecordsAreRefused) {
    // Null records are refused by set and get alike, each with -1 and a message naming the
    // function.
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    EXPECT_EQ(stdout_of([] { EXPECT_EQ(text2bitmap_set_font_attribute(nullptr), -1); }),
              "[text2bitmap_set_font_attribute] NULL pointer !\n");
    EXPECT_EQ(stdout_of([] { EXPECT_EQ(text2bitmap_get_font_attribute(nullptr), -1); }),
              "[text2bitmap_get_font_attribute] NULL pointer !\n");
}

TEST_F(Lifecycle, FilesThatCannotBeOpenedLeaveNoFont) {
    TempSimRoot dir;
    dir.write_file("notes.txt", "this is not a font\n");
    const std::string text_file = dir.host_path("notes.txt");
    const std::string missing = dir.host_path("missing.ttf");
    struct Case {
        std::string path;
        std::string out;
    };
    const Case cases[] = {
        // The unsupported-format message has no line end.
        {text_file, "Error! The font format in " + text_file + " is unsupported."},
        {missing, "Error 1! The font file " + missing +
                      " could not be opened or read, or it is broken.\n"},
    };
    // A non-font file and a missing file each fail with their own message; after either, the good
    // font set just before is gone, so get reports no attribute and conversion returns -1 without
    // printing.
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A font that was set before is gone afterwards.
        FontAttribute good = font_attributes(sans_, 32);
        ASSERT_EQ(text2bitmap_set_font_attribute(&good), 0);
        FontAttribute bad = font_attributes(c.path, 32);
        EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_set_font_attribute(&bad), -1); }), c.out);

        FontAttribute got;
        EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_get_font_attribute(&got), 0); }),
                  "None font attribute is set.\n");
        BitmapInfo info;
        EXPECT_EQ(stdout_of([&] {
                      EXPECT_EQ(text2bitmap_convert_character('A', nullptr, 48, 64, 0, &info), -1);
                  }),
                  "");
    }
}

TEST_F(Lifecycle, SetWithoutInitIsRefusedByFreeType) {
    FontAttribute a = font_attributes(sans_, 32);
    // Without init there is no FreeType library, so opening fails; only the prefix and tail are
    // compared because the number between them is FreeType's error code.
    std::string out = stdout_of([&] { EXPECT_EQ(text2bitmap_set_font_attribute(&a), -1); });
    const std::string tail = "! The font file " + sans_ + " could not be opened or read, or it is broken.\n";
    EXPECT_EQ(out.rfind("Error ", 0), 0u) << out;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(g_text2bitmap.face, nullptr);
}

TEST_F(Lifecycle, PathWithoutTerminatorIsReadWithinTheRecord) {
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    FontAttribute a = font_attributes("", 32);
    memset(a.font_path, 'a', sizeof a.font_path);
    // The path field holds no NUL; the message shows 127 characters, one fewer than the field's
    // bytes, so the path is read only within the record.
    std::string out = stdout_of([&] { EXPECT_EQ(text2bitmap_set_font_attribute(&a), -1); });
    EXPECT_EQ(out, "Error 1! The font file " + std::string(127, 'a') +
                       " could not be opened or read, or it is broken.\n");
}

TEST_F(Lifecycle, RefusedPixelSizeKeepsTheNewFaceForConversions) {
    TempSimRoot dir;
    dir.write_file("tiny.bdf", kTinyBdf);
    const std::string bdf = dir.host_path("tiny.bdf");
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);

    // The bitmap font only has size 8, so size 32 is refused after the file opens: font_set drops
    // to 0 while the face stays and the record keeps 32.
    FontAttribute a = font_attributes(bdf, 32);
    a.bold_horizontal = 1;
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_set_font_attribute(&a), -1); }),
              "Error! Set font size to pixel 32*32 failed.\n");
    EXPECT_EQ(g_text2bitmap.font_set, 0u);
    EXPECT_NE(g_text2bitmap.face, nullptr);
    EXPECT_EQ(g_text2bitmap.font.pixel_size, 32u);
    FontAttribute got;
    EXPECT_EQ(stdout_of([&] { text2bitmap_get_font_attribute(&got); }), "None font attribute is set.\n");

    // The face is still the library's: conversions use it.
    BitmapInfo info = {-1, -1, -1};
    // The refused size still leaves a face that draws the font's one glyph.
    EXPECT_EQ(text2bitmap_convert_character('A', nullptr, 32, 32, 0, &info), 0);
    EXPECT_GT(info.width, 0);

    // The next set keeps the file open; the size the font has is accepted.
    const uint64_t opened = g_text2bitmap.faces_opened;
    a.pixel_size = 8;
    EXPECT_EQ(text2bitmap_set_font_attribute(&a), 0);
    EXPECT_EQ(g_text2bitmap.font_set, 1u);

    // Refused again after a size was accepted: the same message and state,
    // and the face still draws.
    a.pixel_size = 32;
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_set_font_attribute(&a), -1); }),
              "Error! Set font size to pixel 32*32 failed.\n");
    EXPECT_EQ(g_text2bitmap.font_set, 0u);
    info = {-1, -1, -1};
    EXPECT_EQ(text2bitmap_convert_character('A', nullptr, 32, 32, 0, &info), 0);
    EXPECT_GT(info.width, 0);
    a.pixel_size = 8;
    EXPECT_EQ(text2bitmap_set_font_attribute(&a), 0);
    // Neither set on the same path opened the file again, whether its size was refused or
    // accepted.
    EXPECT_EQ(g_text2bitmap.faces_opened, opened);
}

// Every printable ASCII character drawn into its own block, and its info.
std::vector<std::vector<uint8_t>> draw_printable(uint32_t pixel_size) {
    std::vector<std::vector<uint8_t>> all;
    for (int32_t c = 0x21; c <= 0x7E; ++c) {
        GuardedBlock block(pixel_size * 3, pixel_size * 3 / 2, 0);
        BitmapInfo info = {-7, -7, -7};
        EXPECT_EQ(block.convert(c, 2, &info), 0);
        std::vector<uint8_t> bytes = block.all_bytes();
        bytes.push_back(static_cast<uint8_t>(info.width));
        bytes.push_back(static_cast<uint8_t>(info.height));
        all.push_back(std::move(bytes));
    }
    return all;
}

TEST_F(Lifecycle, SamePathKeepsTheFileOpenWhateverTheSize) {
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    // Every glyph is rendered by the face, so that its size objects draw.
    glyph_cache_enable(false);
    // A set on the same path with other sizes must succeed silently, keep the effects and not
    // reopen the file.
    FontAttribute a32 = font_attributes(sans_, 32);
    ASSERT_EQ(text2bitmap_set_font_attribute(&a32), 0);
    const auto fresh = draw_printable(32);
    const uint64_t opened = g_text2bitmap.faces_opened;

    auto use_size = [&](uint32_t size) {
        SCOPED_TRACE(size);
        FontAttribute a = font_attributes(sans_, size);
        a.bold_horizontal = 1;
        EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_set_font_attribute(&a), 0); }), "");
        FontAttribute got;
        ASSERT_EQ(text2bitmap_get_font_attribute(&got), 0);
        EXPECT_EQ(got.pixel_size, size);
        EXPECT_EQ(got.bold_horizontal, 1);
        GuardedBlock block(size * 2, size * 2, 0);
        BitmapInfo info;
        ASSERT_EQ(block.convert('g', 0, &info), 0);
        EXPECT_GT(block.count_not(0), 0);
    };
    // Back to a size still kept, then to one whose size object had to go
    // for newer ones: both draw as the newly opened file did.
    for (uint32_t size : {20u, 32u, 20u}) use_size(size);
    ASSERT_EQ(text2bitmap_set_font_attribute(&a32), 0);
    // With the glyph cache off, byte-identical output after returning to 32 shows the size object
    // in use draws as the newly opened file did.
    EXPECT_EQ(draw_printable(32), fresh);
    for (uint32_t size : {11u, 47u, 64u, 9u, 20u}) use_size(size);
    ASSERT_EQ(text2bitmap_set_font_attribute(&a32), 0);
    EXPECT_EQ(draw_printable(32), fresh);
    EXPECT_EQ(g_text2bitmap.faces_opened, opened);

    // Another path closes the file and opens the other one.
    FontAttribute mono = font_attributes(dejavu_path("DejaVuSansMono.ttf"), 32);
    ASSERT_EQ(text2bitmap_set_font_attribute(&mono), 0);
    // A different font file gives different glyphs, so the comparison really depends on the face.
    EXPECT_NE(draw_printable(32), fresh);
    ASSERT_EQ(text2bitmap_set_font_attribute(&a32), 0);
    // Exactly two opens were added: the mono file and sans again.
    EXPECT_EQ(g_text2bitmap.faces_opened, opened + 2);
    EXPECT_EQ(draw_printable(32), fresh);
}

// Each case starts from a fresh library with a good font and records its drawing, open count and
// cache count; a refused set must leave all of them unchanged. The boundaries are 64 and -64
// accepted, 65 and -65 refused, 1024 accepted and 1025 refused.
TEST_F(Lifecycle, PixelSizesAndEffectsOutOfRangeAreRefusedAndChangeNothing) {
    struct Case {
        uint32_t size;
        int32_t outline, bold_v, bold_h;
        std::string out;  // empty: accepted
    };
    const Case cases[] = {
        {255, 8192, 0, 0,
         "Error! The outline strength 8192 is out of range [-64, 64]: its radius would exceed the pixel size 255.\n"},
        {32, 65, 0, 0,
         "Error! The outline strength 65 is out of range [-64, 64]: its radius would exceed the pixel size 32.\n"},
        {32, 0, -65, 0,
         "Error! The vertical bold strength -65 is out of range [-64, 64]: its radius would exceed the pixel "
         "size 32.\n"},
        {20, 0, 0, INT32_MIN,
         "Error! The horizontal bold strength -2147483648 is out of range [-64, 64]: its radius would exceed "
         "the pixel size 20.\n"},
        {32, 64, -64, 64, ""},
        {20000, 64, 0, 0, "Error! The pixel size 20000 is out of range [0, 1024].\n"},
        {65535, 0, 0, 0, "Error! The pixel size 65535 is out of range [0, 1024].\n"},
        {1025, 0, 0, 0, "Error! The pixel size 1025 is out of range [0, 1024].\n"},
        {1024, 64, 0, 0, ""},
        // A radius of pixel_size * strength / 64 is 0 at pixel size 0.
        {0, 8192, -8192, 8192, ""},
    };
    FontAttribute good = font_attributes(sans_, 32);
    good.outline_strength = 2;
    good.italic_percent = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        text2bitmap_lib_deinit();
        ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
        ASSERT_EQ(text2bitmap_set_font_attribute(&good), 0);
        GuardedBlock before(96, 48, 0);
        BitmapInfo info;
        ASSERT_EQ(before.convert('A', 3, &info), 0);
        const uint64_t opened = g_text2bitmap.faces_opened;
        const int cached = glyph_cache_count();

        // Another path as well: refused before the file is looked at.
        FontAttribute a = font_attributes(c.out.empty() ? sans_ : "/nonexistent/font.ttf", c.size);
        a.outline_strength = c.outline;
        a.bold_vertical = c.bold_v;
        a.bold_horizontal = c.bold_h;
        const int want = c.out.empty() ? 0 : -1;
        EXPECT_EQ(stdout_of([&] { EXPECT_EQ(text2bitmap_set_font_attribute(&a), want); }), c.out);
        // Accepted cases stop here; the checks below only apply after a refusal.
        if (want == 0) continue;

        FontAttribute got;
        ASSERT_EQ(text2bitmap_get_font_attribute(&got), 0);
        // The stored record equals the good one byte for byte, so the refused set wrote none of
        // its fields.
        EXPECT_EQ(memcmp(&got, &good, sizeof got), 0);
        EXPECT_EQ(g_text2bitmap.faces_opened, opened);
        EXPECT_EQ(glyph_cache_count(), cached);
        GuardedBlock after(96, 48, 0);
        ASSERT_EQ(after.convert('A', 3, &info), 0);
        // The same character draws the same bytes as before the refused set.
        EXPECT_EQ(after.all_bytes(), before.all_bytes());
    }
}

}  // namespace
