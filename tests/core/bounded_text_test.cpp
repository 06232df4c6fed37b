// SPDX-License-Identifier: MIT
//
// The format-free writers of the pass write exactly what the formats they
// stand for would, cut included.
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "core/bounded_text.h"

namespace {

// Each value, the extremes of long included, is compared with what snprintf writes for %0*ld at
// widths 1 to 4, so a number wider than the width must come out whole, and a minus sign is counted
// inside the width, as printf does.
TEST(BoundedText, PaddedDecimalWritesWhatPercentZeroStarLdWrites) {
    for (long value : {0L, 5L, -5L, 42L, -42L, 123L, 2026L, -2026L, LONG_MAX, LONG_MIN}) {
        for (int width : {1, 2, 3, 4}) {
            char expected[32];
            snprintf(expected, sizeof expected, "%0*ld", width, value);
            EXPECT_STREQ(padded_decimal(value, width).text, expected) << value << " width " << width;
        }
    }
}

TEST(BoundedText, JoinCutsAsFormattingTheSamePartsWould) {
    const char* dir = "/etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/";
    // The directory is 45 characters, and the whole joined path is 66. Size 46 just holds the
    // directory and its terminator, and 64 still cuts. The join is whole only when snprintf's
    // would-be length is below the size, which here means only at 256.
    for (size_t size : {1u, 2u, 10u, 46u, 47u, 48u, 64u, 256u}) {
        std::string field(size, 'x'), expected(size, 'y');
        const bool whole = join_bounded(&field[0], size, {dir, "/moon/moon", "07", "-8bit.bmp"});
        const int length = snprintf(&expected[0], size, "%s/moon/moon%02d-8bit.bmp", dir, 7);
        EXPECT_STREQ(field.c_str(), expected.c_str()) << size;
        EXPECT_EQ(whole, static_cast<size_t>(length) < size) << size;
    }
    // Parts that are all empty still end the field: the old "abc" is replaced by a lone
    // terminator, and the join counts as whole.
    char empty_parts[4] = "abc";
    EXPECT_TRUE(join_field(empty_parts, {"", ""}));
    EXPECT_STREQ(empty_parts, "");
}

}  // namespace
