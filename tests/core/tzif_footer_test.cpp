// SPDX-License-Identifier: MIT

#include "core/tzif_footer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A TZif file with one zone type (and `times` changes) in each block, then
// `footer` as it stands after the data.
std::string tzif(char version, int times, const std::string& footer) {
    auto header = [&](void) {
        std::string h = "TZif";
        h += version;
        h += std::string(15, '\0');
        const int counts[6] = {0, 0, 0, times, 1, 4};  // isut, isstd, leap, time, type, char
        for (int c : counts) h += std::string{'\0', '\0', '\0', static_cast<char>(c)};
        return h;
    };
    auto block = [&](int time_size) {
        return std::string(static_cast<size_t>(times * time_size + times), '\x01') + std::string(6, '\0') + "UTC" +
               std::string(1, '\0');
    };
    std::string file = header() + block(4);
    if (version >= '2') file += header() + block(8) + footer;
    return file;
}

int footer_of(const std::string& file, char* out, size_t size) {
    return tzif_footer(reinterpret_cast<const uint8_t*>(file.data()), file.size(), out, size);
}

TEST(TzifFooter, ReadsTheRuleAfterTheSecondBlock) {
    struct Case {
        std::string file;
        const char* footer;  // null: refused
    };
    const Case cases[] = {
        {tzif('2', 0, "\nCET-1CEST,M3.5.0,M10.5.0/3\n"), "CET-1CEST,M3.5.0,M10.5.0/3"},
        {tzif('3', 5, "\n<+1030>-10:30<+11>-11,M10.1.0,M4.1.0\n"), "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"},
        {tzif('4', 2, "\nJST-9\n"), "JST-9"},
        {tzif('\0', 2, ""), nullptr},                  // version 1: no footer
        {tzif('2', 2, "\n\n"), nullptr},               // an empty footer
        {tzif('2', 2, "\nCET-1CEST"), nullptr},        // cut short
        {tzif('2', 2, "CET-1\n"), nullptr},            // no newline before it
        {tzif('2', 2, "\nCET\t-1\n"), nullptr},        // not printable
        {tzif('2', 2, "").substr(0, 60), nullptr},     // second header cut
        {"TZjf2" + std::string(60, '\0'), nullptr},    // no magic
        {tzif('2', 0, "\n" + std::string(60, 'A') + "\n"), nullptr},  // longer than the room given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.footer != nullptr ? c.footer : "refused");
        char out[48] = "unchanged";
        const int result = footer_of(c.file, out, sizeof out);
        if (c.footer == nullptr) {
            EXPECT_EQ(result, -1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_STREQ(out, c.footer);
        }
    }
}

}  // namespace
