// SPDX-License-Identifier: MIT
//
// Heap allocations made while characters already cached are converted: this
// program replaces malloc and its kin by wrappers that count and call
// glibc's own, so that FreeType's allocations are counted with the
// library's. (Not built with the sanitizers, which replace malloc themselves.)
#include "alloc_counter.h"
#include "text_fixture.h"

namespace {

using SteadyState = TextRenderTest;

struct Stream {
    FontAttribute attr;
    const char* text;
    GuardedBlock* block;
};

// Sets the stream's attributes and converts its text, pen advancing, then
// measures its first character; the number of failed calls.
int render(const Stream& s) {
    int failed = text2bitmap_set_font_attribute(&s.attr) != 0;
    int32_t pen = 0;
    for (const char* c = s.text; *c != '\0'; ++c) {
        BitmapInfo info;
        failed += s.block->convert(*c, pen, &info) != 0;
        pen += info.width;
    }
    BitmapInfo info;
    failed += text2bitmap_convert_character(s.text[0], nullptr, s.block->rows(), s.block->pitch(), 0, &info) != 0;
    return failed;
}

TEST_F(SteadyState, CachedCharactersAllocateNothing) {
    const PixelValues pixels = {0x1E, 0xFF, 0x01, 0x00};
    ASSERT_EQ(text2bitmap_lib_init(&pixels), 0);
    GuardedBlock large(256, 48, 0x1E), small(160, 30, 0x1E), styled(256, 40, 0x1E);
    Stream streams[] = {
        {font_attributes(sans_, 32), "12/13/2026 18:06:14", &large},
        {font_attributes(sans_, 20), "18:06:14", &small},
        {font_attributes(sans_, 24), "Cam 2 -12.5 C", &styled},
    };
    streams[1].attr.outline_strength = 3;
    streams[2].attr.italic_percent = 15;
    streams[2].attr.bold_horizontal = 2;
    streams[2].attr.monochrome = 1;
    for (const Stream& s : streams) ASSERT_EQ(render(s), 0);

    // The streams take turns as the daemon's passes do.
    const long before = heap_allocations();
    int failed = 0;
    for (int pass = 0; pass < 20; ++pass)
        for (const Stream& s : streams) failed += render(s);
    const long allocations = heap_allocations() - before;
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(allocations, 0);

    // The count sees allocations: a character not converted yet makes some.
    const long at_new = heap_allocations();
    BitmapInfo info;
    ASSERT_EQ(large.convert('Q', 0, &info), 0);
    EXPECT_GT(heap_allocations() - at_new, 0);
}

}  // namespace
