// SPDX-License-Identifier: MIT
//
// The glyph cache: conversions and masks of cached glyphs give the bytes a
// fresh rendering gives, characters seen before load nothing, and the
// cache keeps to its bound.
#include <cinttypes>

#include "text_fixture.h"

namespace {

using GlyphCache = TextRenderTest;

struct Style {
    const char* name;
    int32_t outline, bold_v, bold_h, italic, mono;
};

// A caller's block relative to the pixel size p: pitch, rows and pen.
struct Geometry {
    const char* name;
    int32_t pitch_num, pitch_den;
    int32_t rows_num, rows_den, rows_add;
    int32_t pen_num, pen_den;
    bool null_buffer;
};

const Geometry kGeometries[] = {
    {"line", 3, 1, 3, 2, 0, 1, 10, false},
    {"exact height", 3, 1, 1, 1, 0, 0, 1, false},  // glyphs moved up; tall ones refused
    {"clipped right", 1, 2, 3, 2, 0, 1, 4, false},
    {"left of column 0", 3, 1, 3, 2, 0, -1, 3, false},
    {"too low a block", 2, 1, 1, 1, -1, 0, 1, false},
    {"measure only", 3, 1, 2, 1, 0, 1, 10, true},
};

struct Conversion {
    int rc = -7;
    BitmapInfo info = {-7, -7, -7};
    std::vector<uint8_t> bytes;  // the block with its guard bands
};

struct Outputs {
    std::string out;                  // everything printed
    std::vector<Conversion> conversions;
    std::vector<std::string> masks;   // return code, size and text of each mask
};

std::vector<int32_t> printable_codes() {
    std::vector<int32_t> codes;
    for (int32_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
    codes.push_back(0x1D7);     // reaches above one em: its first rows are cut off
    codes.push_back(0x10FFFD);  // not in the font: the missing glyph
    return codes;
}

std::string mask_record(const std::vector<uint32_t>& codes, int32_t wa, int32_t ha) {
    OwnedMask m(1);
    int rc = get_wstr_mask_aligned(codes.data(), static_cast<int32_t>(codes.size()), &m.m, wa, ha);
    std::string r = std::to_string(rc) + " " + std::to_string(m.m.width) + "x" + std::to_string(m.m.height) + " ";
    if (rc == 0) r += m.m.data;
    return r;
}

// Sets the attributes, then makes masks of the whole set (before and after
// the conversions, so without and with the slant they leave) and converts
// every character in every geometry.
Outputs convert_all(const FontAttribute& attr) {
    const uint32_t p = attr.pixel_size;
    const std::vector<int32_t> codes = printable_codes();
    const std::vector<uint32_t> text(codes.begin(), codes.end());
    Outputs run;
    run.out = stdout_of([&] {
        EXPECT_EQ(text2bitmap_set_font_attribute(&attr), 0);
        run.masks.push_back(mask_record(text, 1, 1));
        for (int32_t code : codes) {
            for (const Geometry& g : kGeometries) {
                const int32_t pitch = static_cast<int32_t>(p) * g.pitch_num / g.pitch_den;
                const uint32_t rows = p * g.rows_num / g.rows_den + g.rows_add;
                const int32_t pen = static_cast<int32_t>(p) * g.pen_num / g.pen_den;
                Conversion c;
                if (g.null_buffer) {
                    c.rc = text2bitmap_convert_character(code, nullptr, rows, pitch, pen, &c.info);
                } else {
                    GuardedBlock block(pitch, rows, 0x5C);
                    c.rc = block.convert(code, pen, &c.info);
                    c.bytes = block.all_bytes();
                }
                run.conversions.push_back(std::move(c));
            }
        }
        run.masks.push_back(mask_record(text, 16, 8));
    });
    return run;
}

// Reports the first difference between two runs, naming its character and geometry.
void expect_same(const Outputs& got, const Outputs& want, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.out, want.out);
    ASSERT_EQ(got.masks.size(), want.masks.size());
    for (size_t i = 0; i < want.masks.size(); ++i) EXPECT_EQ(got.masks[i], want.masks[i]) << "mask " << i;
    const std::vector<int32_t> codes = printable_codes();
    const size_t per_code = sizeof kGeometries / sizeof kGeometries[0];
    ASSERT_EQ(got.conversions.size(), want.conversions.size());
    for (size_t i = 0; i < want.conversions.size(); ++i) {
        const Conversion& a = got.conversions[i];
        const Conversion& b = want.conversions[i];
        if (a.rc == b.rc && a.info.width == b.info.width && a.info.height == b.info.height && a.bytes == b.bytes) continue;
        ADD_FAILURE() << "code 0x" << std::hex << codes[i / per_code] << std::dec << " in geometry '"
                      << kGeometries[i % per_code].name << "': rc " << a.rc << " vs " << b.rc << ", info "
                      << a.info.width << "x" << a.info.height << " vs " << b.info.width << "x" << b.info.height
                      << (a.bytes == b.bytes ? "" : ", bytes differ");
        return;
    }
}

TEST_F(GlyphCache, CachedConversionsAndMasksEqualFreshRenderings) {
    const Style styles[] = {
        {"plain", 0, 0, 0, 0, 0},
        {"outline", 2, 0, 0, 0, 0},
        {"thick outline", 8, 0, 0, 0, 0},
        {"vertical bold", 0, 3, 0, 0, 0},
        {"horizontal bold", 0, 0, 3, 0, 0},
        {"italic", 0, 0, 0, 20, 0},
        {"bold outlined back slant", 2, 2, 2, -15, 0},
        {"monochrome", 0, 0, 0, 0, 1},
        {"monochrome italic, outline ignored", 4, 0, 0, 12, 1},
    };
    // With a background of 0 an outlined bitmap has uncovered bytes too.
    const PixelValues daemon_pixels = {0x1E, 0xC8, 0x01, 0x00};
    const PixelValues zero_background = {0x00, 0xFF, 0x40, 0x00};
    struct PixelCase {
        const PixelValues* pixels;
        size_t style_count;
    };
    const PixelCase pixel_cases[] = {{&daemon_pixels, sizeof styles / sizeof styles[0]}, {&zero_background, 3}};

    for (const PixelCase& pc : pixel_cases) {
        text2bitmap_lib_deinit();
        ASSERT_EQ(text2bitmap_lib_init(pc.pixels), 0);
        // The cache is never emptied in between: a glyph of one style or size
        // served for another would show.
        for (uint32_t size : {12u, 20u, 32u, 48u}) {
            for (size_t i = 0; i < pc.style_count; ++i) {
                const Style& st = styles[i];
                const std::string what = std::string(st.name) + " at " + std::to_string(size) +
                                         " px, background " + std::to_string(pc.pixels->background);
                FontAttribute a = font_attributes(sans_, size);
                a.outline_strength = st.outline;
                a.bold_vertical = st.bold_v;
                a.bold_horizontal = st.bold_h;
                a.italic_percent = st.italic;
                a.monochrome = st.mono;
                const Outputs first = convert_all(a);
                glyph_cache_enable(false);
                const Outputs fresh = convert_all(a);
                glyph_cache_enable(true);
                const Outputs again = convert_all(a);
                ASSERT_NO_FATAL_FAILURE(expect_same(first, fresh, what + ", first cached run"));
                ASSERT_NO_FATAL_FAILURE(expect_same(again, fresh, what + ", run from the cache"));
                if (HasFailure()) return;
            }
        }
    }
}

// Draws a text as the daemon does, pen advancing by each character's width.
void draw(GuardedBlock& block, const char* text) {
    int32_t pen = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        BitmapInfo info;
        ASSERT_EQ(block.convert(*c, pen, &info), 0);
        pen += info.width;
    }
}

TEST_F(GlyphCache, TextConvertedAgainLoadsNoGlyph) {
    ASSERT_EQ(text2bitmap_lib_init(nullptr), 0);
    FontAttribute large = font_attributes(sans_, 32);
    large.italic_percent = 10;
    FontAttribute small = font_attributes(sans_, 20);
    small.outline_strength = 3;
    const char* date = "12/13/2026";
    const char* time = "18:06:14";
    ASSERT_EQ(text2bitmap_set_font_attribute(&large), 0);
    GuardedBlock first(256, 48, 0x1E);
    ASSERT_NO_FATAL_FAILURE(draw(first, date));
    ASSERT_EQ(text2bitmap_set_font_attribute(&small), 0);
    GuardedBlock small_first(160, 30, 0x1E);
    ASSERT_NO_FATAL_FAILURE(draw(small_first, time));

    // Two streams taking turns at their sizes: no glyph loaded, same bytes.
    const uint64_t loads = g_text2bitmap.glyphs_loaded;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(text2bitmap_set_font_attribute(&large), 0);
        GuardedBlock again(256, 48, 0x1E);
        ASSERT_NO_FATAL_FAILURE(draw(again, date));
        EXPECT_EQ(again.all_bytes(), first.all_bytes());
        ASSERT_EQ(text2bitmap_set_font_attribute(&small), 0);
        GuardedBlock small_again(160, 30, 0x1E);
        ASSERT_NO_FATAL_FAILURE(draw(small_again, time));
        EXPECT_EQ(small_again.all_bytes(), small_first.all_bytes());
    }
    // Measuring and masks use the same glyphs.
    BitmapInfo info;
    EXPECT_EQ(text2bitmap_convert_character('8', nullptr, 30, 160, 0, &info), 0);
    const std::vector<uint32_t> codes = codes_of(time);
    OwnedMask mask;
    EXPECT_EQ(get_wstr_mask(codes.data(), static_cast<int32_t>(codes.size()), &mask.m), 0);
    EXPECT_EQ(g_text2bitmap.glyphs_loaded, loads);

    // A character not seen at this size is loaded once.
    GuardedBlock other(64, 30, 0);
    ASSERT_EQ(other.convert('Q', 0, &info), 0);
    ASSERT_EQ(other.convert('Q', 0, &info), 0);
    EXPECT_EQ(g_text2bitmap.glyphs_loaded, loads + 1);
}

TEST_F(GlyphCache, LeastRecentlyUsedGlyphsLeaveFirstWithinTheBound) {
    // At 160 pixels a glyph takes about 15 KiB: the cache holds a few dozen.
    open_sans(160);
    GuardedBlock block(320, 240, 0);
    BitmapInfo info;
    ASSERT_EQ(block.convert('A', 0, &info), 0);
    int32_t first_other = 0;
    for (int32_t code = 'B'; code <= 'z'; ++code) {
        ASSERT_EQ(block.convert(code, 0, &info), 0);
        if (first_other == 0) first_other = code;
        ASSERT_EQ(block.convert('A', 0, &info), 0);  // kept in use
        ASSERT_LE(glyph_cache_bytes(), kGlyphCacheBytes);
        ASSERT_LE(glyph_cache_count(), kMaxCachedGlyphs);
    }
    const int kept = glyph_cache_count();
    ASSERT_LT(kept, 'z' - 'A') << "the bound was never reached";
    EXPECT_GT(glyph_cache_bytes(), kGlyphCacheBytes / 2);

    uint64_t loads = g_text2bitmap.glyphs_loaded;
    ASSERT_EQ(block.convert('A', 0, &info), 0);
    ASSERT_EQ(block.convert('z', 0, &info), 0);
    EXPECT_EQ(g_text2bitmap.glyphs_loaded, loads) << "the glyphs used last are still there";
    ASSERT_EQ(block.convert(first_other, 0, &info), 0);
    EXPECT_EQ(g_text2bitmap.glyphs_loaded, loads + 1) << "the glyph used longest ago had left";
}

TEST_F(GlyphCache, GlyphTooLargeToKeepIsRenderedEveryTime) {
    // A border of 128 pixels at 128 pixels: more than a quarter of the cache.
    FontAttribute a = font_attributes(sans_, 128);
    a.outline_strength = 64;
    open_sans(a);
    GuardedBlock first(448, 448, 0);
    GuardedBlock second(448, 448, 0);
    BitmapInfo info1, info2;
    const uint64_t loads = g_text2bitmap.glyphs_loaded;
    ASSERT_EQ(first.convert('W', 2, &info1), 0);
    ASSERT_EQ(second.convert('W', 2, &info2), 0);
    EXPECT_EQ(g_text2bitmap.glyphs_loaded, loads + 2);
    EXPECT_EQ(glyph_cache_count(), 0);
    EXPECT_EQ(first.all_bytes(), second.all_bytes());
    EXPECT_EQ(info1.width, info2.width);
    EXPECT_GT(first.count_not(0), 0);
}

TEST_F(GlyphCache, ClosingTheFileOrTheLibraryEmptiesTheCache) {
    open_sans(32);
    GuardedBlock block(256, 48, 0);
    ASSERT_NO_FATAL_FAILURE(draw(block, "cache"));
    EXPECT_GT(glyph_cache_count(), 0);

    // Another file: glyphs of the old one must not be served.
    FontAttribute mono = font_attributes(dejavu_path("DejaVuSansMono.ttf"), 32);
    ASSERT_TRUE(file_exists(mono.font_path));
    ASSERT_EQ(text2bitmap_set_font_attribute(&mono), 0);
    EXPECT_EQ(glyph_cache_count(), 0);
    EXPECT_EQ(glyph_cache_bytes(), 0u);
    ASSERT_NO_FATAL_FAILURE(draw(block, "cache"));
    EXPECT_GT(glyph_cache_count(), 0);

    text2bitmap_lib_deinit();
    EXPECT_EQ(glyph_cache_count(), 0);
    EXPECT_EQ(glyph_cache_bytes(), 0u);
}

}  // namespace
