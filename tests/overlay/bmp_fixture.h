// SPDX-License-Identifier: MIT
//
// Writes small BMP files byte by byte for the bitmap tests, in the layout the
// loader accepts or with one thing changed, so that each case shows the fault
// it checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BmpFixture {
    int32_t width = 4;
    int32_t height = 2;
    uint16_t bit_count = 8;
    char signature[2] = {'B', 'M'};
    // Added to the true file length in the header's file size field.
    int32_t declared_size_delta = 0;
    // Bytes appended to every row, as a writer padding rows to 4 bytes does.
    int32_t row_padding = 0;
    // Entries as blue, green, red, fourth byte; all 256 are always written.
    std::vector<uint8_t> palette_bgra = std::vector<uint8_t>(1024, 0);
    // width x height indices, top row first; missing bytes are written as 0.
    std::vector<uint8_t> rows_top_first;
    // When set, the file is cut to this many bytes after it is built.
    int64_t truncate_to = -1;
    // When set, the header's file size field holds this instead.
    int64_t declared_size = -1;
    // Header fields the accepted layout fixes.
    uint32_t data_start = 1078;
    uint32_t info_size = 40;
    uint16_t planes = 1;
    uint32_t compression = 0;
    uint32_t colours_used = 0;

    void set_entry(int i, uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth = 0) {
        palette_bgra[4 * i] = blue;
        palette_bgra[4 * i + 1] = green;
        palette_bgra[4 * i + 2] = red;
        palette_bgra[4 * i + 3] = fourth;
    }

    // Pixel (r, c) of the top-first rows: a different value in every place
    // of a small picture, never the key colour 255.
    static uint8_t pattern(int r, int c) { return static_cast<uint8_t>((r * 37 + c * 3) % 250); }

    void fill_pattern() {
        rows_top_first.resize(static_cast<size_t>(width) * height);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) rows_top_first[static_cast<size_t>(r) * width + c] = pattern(r, c);
    }

    std::string bytes() const {
        std::string out;
        auto put = [&out](uint64_t v, int n) {
            for (int i = 0; i < n; ++i) out.push_back(i < 8 ? static_cast<char>((v >> (8 * i)) & 0xFF) : '\0');
        };
        const int64_t row_bytes = static_cast<int64_t>(width) + row_padding;
        const int64_t true_size = 1078 + (height > 0 && width > 0 ? row_bytes * height : 0);
        out.push_back(signature[0]);
        out.push_back(signature[1]);
        put(static_cast<uint32_t>(declared_size >= 0 ? declared_size : true_size + declared_size_delta), 4);
        put(0, 4);
        put(data_start, 4);
        put(info_size, 4);
        put(static_cast<uint32_t>(width), 4);
        put(static_cast<uint32_t>(height), 4);
        put(planes, 2);
        put(bit_count, 2);
        put(compression, 4);
        put(0, 12);
        put(colours_used, 4);
        put(0, 4);
        out.append(reinterpret_cast<const char*>(palette_bgra.data()), 1024);
        // A cut file is cut while it is built: headers may promise gigabytes.
        const bool cut = truncate_to >= 0;
        for (int r = height - 1; r >= 0 && !(cut && static_cast<int64_t>(out.size()) >= truncate_to); --r) {
            for (int c = 0; c < width && !(cut && static_cast<int64_t>(out.size()) >= truncate_to); ++c) {
                size_t i = static_cast<size_t>(r) * width + c;
                out.push_back(static_cast<char>(i < rows_top_first.size() ? rows_top_first[i] : 0));
            }
            out.append(static_cast<size_t>(row_padding), '\0');
        }
        if (truncate_to >= 0 && static_cast<size_t>(truncate_to) < out.size()) out.resize(truncate_to);
        return out;
    }
};
