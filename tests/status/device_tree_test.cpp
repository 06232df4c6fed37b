// SPDX-License-Identifier: MIT
//
// Numbers of the boot loader's properties, published as text or as
// big-endian 32-bit cells.
#include "status/device_tree.h"

#include "status_fixture.h"

namespace {

using DeviceTreeTest = StatusTest;

TEST_F(DeviceTreeTest, ReadsNumbersWrittenAsTextOrAsBigEndianCells) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t as_int;      // what device_tree_read_int leaves (starting from 77)
        uint64_t as_u64;     // what device_tree_read_u64 leaves (starting from 77)
    };
    // Cells are joined high then low, so the cells 1 and 1 give 1 × 2^32 + 1 = 4294967297 as u64.
    // The int reader yields the low cell, so 0x83fe3a80 becomes a negative int32. Four bytes that
    // read as digits, with or without a trailing zero, count as text rather than as one cell.
    const Case cases[] = {
        {"text", "8", 8, 8},
        {"text with its zero", std::string("8\0", 2), 8, 8},
        {"four digits, no zero", "1234", 1234, 1234},
        {"three digits and a zero", std::string("123\0", 4), 123, 123},
        {"negative text", "-5", -5, 77},
        {"one cell", std::string("\0\0\0\x08", 4), 8, 8},
        {"one cell, negative", std::string("\xff\xff\xff\xfb", 4), -5, 4294967291ULL},
        {"one cell of zero", std::string(4, '\0'), 0, 0},
        {"a time in one cell", std::string("\x60\x46\x83\xaf", 4), 1615233967, 1615233967},
        {"two cells, past 2038", std::string("\0\0\0\0\x83\xfe\x3a\x80", 8), static_cast<int32_t>(0x83fe3a80),
         2214476416ULL},
        {"two cells, past 2106", std::string("\0\0\0\x01\0\0\0\x01", 8), 1, 4294967297ULL},
        {"empty", "", 77, 77},
        {"no number", "abc", 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case rewrites the same property, so each pair of reads sees only that case's
        // bytes.
        root.write_file("proc/device-tree/kx_number", c.bytes);
        // Both outputs start at 77 so that untouched outputs (empty, no number, and negative text
        // for u64) can be told apart from a written value. Each call still returns 0 in those
        // cases.
        int32_t as_int = 77;
        uint64_t as_u64 = 77;
        EXPECT_EQ(device_tree_read_int("kx_number", &as_int), 0);
        EXPECT_EQ(device_tree_read_u64("kx_number", &as_u64, UINT64_MAX - 1), 0);
        EXPECT_EQ(as_int, c.as_int);
        EXPECT_EQ(as_u64, c.as_u64);
    }
}

}  // namespace
