// SPDX-License-Identifier: MIT
//
// How the text-to-bitmap fuzz target reads its input, shared with the seed
// maker: a 15-byte header of attributes and block geometry, then up to six
// character codes of three bytes each (little-endian, 21 bits).
//
// Large glyphs, wide borders and masks tens of megabytes large are
// legitimate but slow, so the values that make them are kept rare, to keep
// thousands of runs a second, and away from the all-ones and all-zeros
// values that mutations favour: pixel size codes 0x80 to 0xA0 give 64 to
// 255 pixels, all others 0 to 63; strength codes of magnitude 80 to 95 give
// 52 to 67 (either side of the limit of 64), those below 40 give -13 to 13,
// all others 0 (no outline or bold); spacing
// codes 0x8000 to 0x80FF spread over 0 to 65535 columns, all others give 0
// to 63; alignments go up to 128 wide and 8 high; at 64 pixels and more
// only the first two codes are read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct TextFuzzInput {
    static constexpr size_t kHeaderSize = 15;
    static constexpr size_t kMaxCodes = 6;

    // Flag bits.
    static constexpr uint8_t kMonochrome = 1;
    static constexpr uint8_t kOtherFont = 2;      // DejaVu Sans Mono instead of DejaVu Sans
    static constexpr uint8_t kRestart = 4;        // stop and start the library with other pixel values
    static constexpr uint8_t kAlignedMask = 8;

    uint8_t size_code = 32;   // see pixel_size()
    int8_t outline_code = 0;  // see strength()
    int8_t bold_vertical_code = 0;
    int8_t bold_horizontal_code = 0;
    int8_t italic = 0;        // italic_percent
    uint8_t flags = 0;
    int8_t height_delta = 16; // block rows: pixel_size + this, at least 0
    uint16_t pitch_code = 256 + 64;  // block pitch: pitch_code % 577 - 64
    int16_t x_offset = 0;     // pen of the first character
    uint16_t spacing_code = 1;  // between mask glyphs: see spacing()
    uint8_t align_log2 = 0;   // mask alignments: see width_align() and height_align()
    uint8_t pixel_seed = 0x1E;  // background value after a restart
    std::vector<uint32_t> codes;

    uint32_t pixel_size() const {
        if (size_code >= 0x80 && size_code < 0xA0) return 64u + (size_code - 0x80u) * 6u;
        return size_code == 0xA0 ? 255u : size_code % 64u;
    }
    static int32_t strength(int8_t code) {
        const int32_t magnitude = code < 0 ? -code : code;
        if (magnitude >= 80 && magnitude < 96) return (code < 0 ? -1 : 1) * (52 + magnitude - 80);
        return magnitude < 40 ? code % 14 : 0;
    }
    // The codes for a pixel size and a strength (the nearest that can be had).
    static uint8_t size_code_for(uint32_t pixel_size) {
        if (pixel_size < 64) return static_cast<uint8_t>(pixel_size);
        if (pixel_size >= 255) return 0xA0;
        return static_cast<uint8_t>(0x80 + (pixel_size - 64) / 6);
    }
    static int8_t strength_code_for(int32_t value) {
        const int32_t magnitude = value < 0 ? -value : value;
        if (magnitude >= 52) {
            const int32_t code = 80 + (magnitude > 67 ? 67 : magnitude) - 52;
            return static_cast<int8_t>(value < 0 ? -code : code);
        }
        return static_cast<int8_t>(value > 13 ? 13 : value < -13 ? -13 : value);
    }
    int32_t outline() const { return strength(outline_code); }
    int32_t bold_vertical() const { return strength(bold_vertical_code); }
    int32_t bold_horizontal() const { return strength(bold_horizontal_code); }
    int32_t pitch() const { return static_cast<int32_t>(pitch_code % 577) - 64; }
    uint32_t rows() const {
        int32_t r = static_cast<int32_t>(pixel_size()) + height_delta;
        return r < 0 ? 0u : static_cast<uint32_t>(r);
    }
    uint16_t spacing() const {
        if (spacing_code >= 0x8000 && spacing_code <= 0x80FF) return static_cast<uint16_t>((spacing_code - 0x8000) * 257);
        return spacing_code % 64;
    }
    int32_t width_align() const { return 1 << (align_log2 & 7); }
    int32_t height_align() const { return 1 << ((align_log2 >> 4) & 3); }

    static TextFuzzInput decode(const uint8_t* data, size_t size) {
        TextFuzzInput in;
        uint8_t h[kHeaderSize] = {};
        memcpy(h, data, size < kHeaderSize ? size : kHeaderSize);
        in.size_code = h[0];
        in.outline_code = static_cast<int8_t>(h[1]);
        in.bold_vertical_code = static_cast<int8_t>(h[2]);
        in.bold_horizontal_code = static_cast<int8_t>(h[3]);
        in.italic = static_cast<int8_t>(h[4]);
        in.flags = h[5];
        in.height_delta = static_cast<int8_t>(h[6]);
        in.pitch_code = static_cast<uint16_t>(h[7] | h[8] << 8);
        in.x_offset = static_cast<int16_t>(static_cast<uint16_t>(h[9] | h[10] << 8));
        in.spacing_code = static_cast<uint16_t>(h[11] | h[12] << 8);
        in.align_log2 = h[13];
        in.pixel_seed = h[14];
        const size_t max_codes = in.pixel_size() >= 64 ? 2 : kMaxCodes;
        for (size_t at = kHeaderSize; at + 3 <= size && in.codes.size() < max_codes; at += 3) {
            in.codes.push_back((data[at] | data[at + 1] << 8 | static_cast<uint32_t>(data[at + 2]) << 16) & 0x1FFFFF);
        }
        return in;
    }

    std::string encode() const {
        std::string out;
        const uint8_t h[kHeaderSize] = {size_code,
                                        static_cast<uint8_t>(outline_code),
                                        static_cast<uint8_t>(bold_vertical_code),
                                        static_cast<uint8_t>(bold_horizontal_code),
                                        static_cast<uint8_t>(italic),
                                        flags,
                                        static_cast<uint8_t>(height_delta),
                                        static_cast<uint8_t>(pitch_code & 0xFF),
                                        static_cast<uint8_t>(pitch_code >> 8),
                                        static_cast<uint8_t>(static_cast<uint16_t>(x_offset) & 0xFF),
                                        static_cast<uint8_t>(static_cast<uint16_t>(x_offset) >> 8),
                                        static_cast<uint8_t>(spacing_code & 0xFF),
                                        static_cast<uint8_t>(spacing_code >> 8),
                                        align_log2,
                                        pixel_seed};
        out.append(reinterpret_cast<const char*>(h), kHeaderSize);
        for (uint32_t c : codes) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>((c >> 8) & 0xFF));
            out.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
        return out;
    }
};
