// SPDX-License-Identifier: MIT

#include "overlay/resources/bmp_loader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "overlay/bmp_fixture.h"
#include "support/sim_root.h"

namespace {

class BmpLoader : public ::testing::Test {
protected:
    void SetUp() override {
        root_.use_in_process();
        item_ = BmpImage{};
    }

    // Writes the fixture under the root and loads it; the captured output
    // goes to `out`.
    int load(const BmpFixture& bmp, std::string* out = nullptr) {
        root_.write_file("res/icon.bmp", bmp.bytes());
        return load_path("/res/icon.bmp", out);
    }
    int load_path(const char* path, std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        int result = load_bmp(path, &item_);
        std::string printed = ::testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return result;
    }
    std::vector<uint8_t> loaded_rows() const {
        return item_.data;
    }

    TempSimRoot root_;
    BmpImage item_;
};

TEST_F(BmpLoader, LoadsExactLayoutWithTopRowFirst) {
    BmpFixture bmp;
    bmp.width = 40;
    bmp.height = 30;
    bmp.fill_pattern();
    std::string out;
    ASSERT_EQ(load(bmp, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(item_.loaded, 1);
    EXPECT_EQ(item_.header.file_type, 0x4D42);
    EXPECT_EQ(item_.header.file_size, 2278u);
    EXPECT_EQ(item_.header.data_start, 1078u);
    EXPECT_EQ(item_.header.info_size, 40u);
    EXPECT_EQ(item_.header.bmp_width, 40);
    EXPECT_EQ(item_.header.bmp_height, 30);
    EXPECT_EQ(item_.header.bit_count, 8);
    ASSERT_EQ(item_.data_size, 1200);
    // The file's first row is the bottom of the picture: it ends up last.
    EXPECT_EQ(loaded_rows(), bmp.rows_top_first);
}

TEST_F(BmpLoader, RowOrderForOddAndSingleRowHeights) {
    struct Case { int32_t width; int32_t height; };
    // Height 1 needs no swap; an odd height keeps its middle row; the widest
    // and the tallest accepted pictures.
    const Case cases[] = {{4, 1}, {8, 2}, {8, 3}, {12, 7}, {1024, 2}, {4, 1872}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        item_ = BmpImage{};
        BmpFixture bmp;
        bmp.width = c.width;
        bmp.height = c.height;
        bmp.fill_pattern();
        ASSERT_EQ(load(bmp), 0);
        EXPECT_EQ(loaded_rows(), bmp.rows_top_first);
    }
}

TEST_F(BmpLoader, ConvertsPaletteToStudioRangeYcbcr) {
    BmpFixture bmp;
    bmp.set_entry(0, 255, 255, 255, 0x5A);
    bmp.set_entry(1, 0, 0, 0);
    bmp.set_entry(2, 255, 0, 0);
    bmp.set_entry(3, 0, 255, 0);
    bmp.set_entry(4, 0, 0, 255);
    ASSERT_EQ(load(bmp), 0);
    struct Case { int entry; int y; int cb; int cr; };
    // Cr of white lands just below 128 in single precision and truncates to 127.
    const Case cases[] = {{0, 235, 128, 127}, {1, 16, 128, 128}, {2, 81, 90, 239},
                          {3, 144, 53, 34}, {4, 40, 239, 109}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(item_.palette_y[c.entry], c.y);
        EXPECT_EQ(item_.palette_cb[c.entry], c.cb);
        EXPECT_EQ(item_.palette_cr[c.entry], c.cr);
    }
}

TEST_F(BmpLoader, RefusesFilesOutsideTheAcceptedLayout) {
    struct Case {
        const char* name;
        void (*change)(BmpFixture&);
        const char* out;
    };
    const Case cases[] = {
        {"declared two bytes longer", [](BmpFixture& b) { b.declared_size_delta = 2; },
         "Read file lenght not match, read_len:2278 file_size:2280\n"},
        {"rows padded to 32 bytes", [](BmpFixture& b) { b.width = 30; b.row_padding = 2; },
         "Read file lenght not match, read_len:1978 file_size:2038\n"},
        {"not a BMP signature", [](BmpFixture& b) { b.signature[0] = 'P'; b.signature[1] = 'K'; },
         "Not bmp file:/res/icon.bmp!\n"},
        {"4 bits per pixel", [](BmpFixture& b) { b.bit_count = 4; }, "Only support 8bit bmp!!!\n"},
        {"24 bits per pixel", [](BmpFixture& b) { b.bit_count = 24; }, "Only support 8bit bmp!!!\n"},
        {"9 bits per pixel", [](BmpFixture& b) { b.bit_count = 9; }, "Only support 8bit bmp!!!\n"},
        // A real 24-bit file is three bytes a pixel long: the length tells first.
        {"24-bit file", [](BmpFixture& b) { b.bit_count = 24; b.width = 120; b.row_padding = 0; b.declared_size = 1078 + 120 * 30 * 3; },
         "Read file lenght not match, read_len:4678 file_size:11878\n"},
        {"length and signature both wrong", [](BmpFixture& b) { b.declared_size_delta = 1; b.signature[0] = 'X'; },
         "Read file lenght not match, read_len:2278 file_size:2279\n"},
        {"signature and bit count both wrong", [](BmpFixture& b) { b.bit_count = 16; b.signature[1] = 'X'; },
         "Not bmp file:/res/icon.bmp!\n"},
        {"run-length compressed", [](BmpFixture& b) { b.compression = 1; },
         "Bmp /res/icon.bmp is compressed (method 1); only uncompressed rows are supported\n"},
        {"palette of 16 colours", [](BmpFixture& b) { b.colours_used = 16; },
         "Bmp /res/icon.bmp declares 16 palette colours; all 256 are needed\n"},
        {"rows elsewhere than after the palette", [](BmpFixture& b) { b.data_start = 118; },
         "Bmp /res/icon.bmp has its rows at byte 118; they must follow the palette at byte 1078\n"},
        {"larger information header", [](BmpFixture& b) { b.info_size = 124; },
         "Bmp /res/icon.bmp has an information header of 124 bytes and 1 planes; 40 and 1 are supported\n"},
        {"two planes", [](BmpFixture& b) { b.planes = 2; },
         "Bmp /res/icon.bmp has an information header of 40 bytes and 2 planes; 40 and 1 are supported\n"},
        {"wider than the row swap buffer", [](BmpFixture& b) { b.width = 1028; b.height = 2; },
         "Bmp /res/icon.bmp is 1028 pixels wide, more than the 1024 supported\n"},
        {"width 0", [](BmpFixture& b) { b.width = 0; },
         "Bmp /res/icon.bmp has no pixels: width 0 height 30\n"},
        {"negative height", [](BmpFixture& b) { b.height = -30; },
         "Bmp /res/icon.bmp has no pixels: width 40 height -30\n"},
        // Refused before anything is allocated, whatever the row count: a
        // single sparse row of 600 MB was once loaded and kept.
        {"one row wider than 1024", [](BmpFixture& b) { b.width = 600000000; b.height = 1; b.truncate_to = 2000; },
         "Bmp /res/icon.bmp is 600000000 pixels wide, more than the 1024 supported\n"},
        {"taller than the tallest stream", [](BmpFixture& b) { b.width = 4; b.height = 1876; b.truncate_to = 2000; },
         "Bmp /res/icon.bmp is 1876 pixels high, more than the 1872 supported\n"},
        {"block past 32 bits", [](BmpFixture& b) { b.bit_count = 32768; b.width = 1024; b.height = 1024; b.truncate_to = 2000; },
         "Bmp /res/icon.bmp is too large: 1024x1024 pixels\n"},
        // The header declares the short length, so only the read lengths tell.
        {"rows end early", [](BmpFixture& b) { b.truncate_to = 1678; b.declared_size_delta = -600; },
         "Bmp /res/icon.bmp ends early: 1678 bytes where 2278 are needed\n"},
        {"header cut short", [](BmpFixture& b) { b.truncate_to = 20; },
         "Bmp /res/icon.bmp ends early: 20 bytes where 1078 are needed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFixture bmp;
        bmp.width = 40;
        bmp.height = 30;
        bmp.fill_pattern();
        c.change(bmp);
        std::string out;
        EXPECT_EQ(load(bmp, &out), -1);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(item_.loaded, 0);
        EXPECT_TRUE(item_.data.empty());
    }
}

TEST_F(BmpLoader, MissingFileIsNamed) {
    std::string out;
    EXPECT_EQ(load_path("/res/none.bmp", &out), -1);
    EXPECT_EQ(out, "Cann't open the file /res/none.bmp\n");
    EXPECT_EQ(load_path("", &out), -1);
    EXPECT_EQ(out, "Cann't open the file \n");
    EXPECT_EQ(item_.loaded, 0);
}

TEST_F(BmpLoader, FailedLoadKeepsTheLoadedPicture) {
    BmpFixture good;
    good.fill_pattern();
    ASSERT_EQ(load(good), 0);
    const uint8_t* data = item_.data.data();

    BmpFixture bad = good;
    bad.declared_size_delta = 1;
    EXPECT_EQ(load(bad), -1);
    EXPECT_EQ(item_.loaded, 1);
    EXPECT_EQ(item_.data.data(), data);
    EXPECT_EQ(loaded_rows(), good.rows_top_first);
}

// One field of /proc/self/status in KiB, or -1.
long status_kib(const char* name) {
    std::unique_ptr<FILE, decltype(&fclose)> f(fopen("/proc/self/status", "r"), &fclose);
    if (!f) return -1;
    char line[256];
    const size_t n = strlen(name);
    while (fgets(line, sizeof line, f.get())) {
        long v = -1;
        if (strncmp(line, name, n) == 0 && sscanf(line + n, "%ld", &v) == 1) return v;
    }
    return -1;
}

struct Growth {
    long kib;         // how far the peak resident size rose above the size before the load
    int result;
    std::string out;  // what the loader printed
};

// Loads `path` in a child process whose peak resident size is reset to its
// current size first (clear_refs), and reports how much it rose: any memory
// the loader touches shows, whichever allocator gave it. The child's own
// pages are its business; the test process keeps its size.
Growth peak_growth_of_load(const char* path) {
    int fds[2];
    if (pipe(fds) != 0) return Growth{-1, 0, "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Large blocks from fresh mappings, and the heap's free pages given
        // back: a block can then not land on pages the parent touched, which
        // would not count as growth.
        mallopt(M_MMAP_THRESHOLD, 64 * 1024);
        malloc_trim(0);
        long before = -1;
        {
            int fd = open("/proc/self/clear_refs", O_WRONLY);
            if (fd >= 0 && write(fd, "5", 1) == 1) before = status_kib("VmRSS:");
            if (fd >= 0) close(fd);
        }
        BmpImage image{};
        ::testing::internal::CaptureStdout();
        const int result = load_bmp(path, &image);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const long peak = status_kib("VmHWM:");
        char head[64];
        const int len = snprintf(head, sizeof head, "%ld %d\n", before < 0 || peak < 0 ? -1 : peak - before, result);
        std::string report(head, static_cast<size_t>(len));
        report += out;
        const ssize_t wrote = write(fds[1], report.data(), report.size());
        _exit(wrote == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string report;
    char chunk[512];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Growth g{-1, 0, ""};
    const size_t eol = report.find('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || eol == std::string::npos ||
        sscanf(report.c_str(), "%ld %d", &g.kib, &g.result) != 2)
        return Growth{-1, 0, "child failed: " + report};
    g.out = report.substr(eol + 1);
    return g;
}

// The worst header for each field on the largest picture the loader takes,
// the file as long as the rows (1.9 MB): none may make the loader take
// memory for a file it refuses. A 1024 x 1872 picture claiming 8960 bits a
// pixel once made it allocate 2 GB before the bit count was looked at.
TEST_F(BmpLoader, RefusedFileCostsNoMemorySizedFromItsHeader) {
    struct Case {
        const char* name;
        void (*change)(BmpFixture&);
        const char* out;
    };
    const Case cases[] = {
        {"accepted (the measure sees the pixel block)", [](BmpFixture&) {}, ""},
        {"8960 bits a pixel", [](BmpFixture& b) { b.bit_count = 8960; }, "Only support 8bit bmp!!!\n"},
        {"65535 bits a pixel", [](BmpFixture& b) { b.bit_count = 65535; },
         "Bmp /res/icon.bmp is too large: 1024x1872 pixels\n"},
        {"run-length compressed", [](BmpFixture& b) { b.compression = 0xFFFFFFFF; },
         "Bmp /res/icon.bmp is compressed (method 4294967295); only uncompressed rows are supported\n"},
        {"largest palette count", [](BmpFixture& b) { b.colours_used = 0xFFFFFFFF; },
         "Bmp /res/icon.bmp declares 4294967295 palette colours; all 256 are needed\n"},
        {"rows at the end of 32 bits", [](BmpFixture& b) { b.data_start = 0xFFFFFFFF; },
         "Bmp /res/icon.bmp has its rows at byte 4294967295; they must follow the palette at byte 1078\n"},
        {"largest declared length", [](BmpFixture& b) { b.declared_size = 0xFFFFFFFF; },
         "Read file lenght not match, read_len:1918006 file_size:-1\n"},
        {"largest sizes", [](BmpFixture& b) { b.width = INT32_MAX; b.height = INT32_MAX; b.truncate_to = 1918006; },
         "Bmp /res/icon.bmp is 2147483647 pixels wide, more than the 1024 supported\n"},
        {"rows promised past the end", [](BmpFixture& b) { b.truncate_to = 1918005; },
         "Bmp /res/icon.bmp ends early: 1918005 bytes where 1918006 are needed\n"},
        {"not a BMP", [](BmpFixture& b) { b.signature[0] = 'Z'; }, "Not bmp file:/res/icon.bmp!\n"},
    };
    constexpr long kRefusedLimitKib = 8 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFixture bmp;
        bmp.width = 1024;
        bmp.height = 1872;
        c.change(bmp);
        root_.write_file("res/icon.bmp", bmp.bytes());
        const Growth g = peak_growth_of_load("/res/icon.bmp");
        ASSERT_GE(g.kib, 0) << g.out;
        EXPECT_EQ(g.out, c.out);
        if (c.out[0] == '\0') {
            EXPECT_EQ(g.result, 0);
            EXPECT_GE(g.kib, 1024 * 1872 / 1024);  // the rows, 1.9 MB, are touched
        } else {
            EXPECT_EQ(g.result, -1);
            EXPECT_LT(g.kib, kRefusedLimitKib);
        }
    }
}

}  // namespace
