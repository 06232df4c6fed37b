// SPDX-License-Identifier: MIT
//
// How the glyph-set fuzz target reads its input, shared with the seed maker:
// a 16-byte header, then the glyph index file, the text and, in the rest of
// the input, the glyph memory file.
//
//   byte 0        resolution index (low two bits)
//   byte 1        stream (modulo 6: the streams whose data slot exists)
//   byte 2        area of the record (modulo 12)
//   byte 3        flags: bit 0 hides the text
//   bytes 4-5     stream width (little-endian; the low two bits are dropped,
//                 as every stream the daemon composes is a multiple of 4 wide)
//   bytes 6-9     the item's x and y (little-endian, signed)
//   byte 10       where the area starts in the stream's slot, in 128-byte steps
//   byte 11       room taken off the rest of the slot, in 128-byte steps
//   byte 12       unused (the background pixel value is the daemon's own)
//   bytes 13-14   length of the glyph index file (little-endian)
//   byte 15       length of the text (at most the 254 characters an item holds)
//
// Lengths past the end of the input are cut to what is there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GlyphFuzzInput {
    static constexpr size_t kHeaderSize = 16;
    static constexpr uint8_t kHidden = 1;

    uint8_t res_index = 0;
    uint8_t stream = 0;
    uint8_t area = 7;
    uint8_t flags = 0;
    uint16_t stream_width = 1920;
    int16_t x = 32;
    int16_t y = 32;
    uint8_t start_steps = 0;
    uint8_t room_cut_steps = 0;
    uint8_t background = 30;
    std::vector<uint8_t> index;
    std::string text;
    std::vector<uint8_t> memory;

    int res() const { return res_index & 3; }
    int stream_number() const { return stream % 6; }
    int area_number() const { return area % 12; }
    bool shown() const { return (flags & kHidden) == 0; }
    uint32_t width() const { return stream_width & ~3u; }

    static GlyphFuzzInput decode(const uint8_t* data, size_t size) {
        GlyphFuzzInput in;
        uint8_t h[kHeaderSize] = {};
        for (size_t i = 0; i < kHeaderSize && i < size; ++i) h[i] = data[i];
        in.res_index = h[0];
        in.stream = h[1];
        in.area = h[2];
        in.flags = h[3];
        in.stream_width = static_cast<uint16_t>(h[4] | h[5] << 8);
        in.x = static_cast<int16_t>(static_cast<uint16_t>(h[6] | h[7] << 8));
        in.y = static_cast<int16_t>(static_cast<uint16_t>(h[8] | h[9] << 8));
        in.start_steps = h[10];
        in.room_cut_steps = h[11];
        in.background = h[12];
        size_t at = size < kHeaderSize ? size : kHeaderSize;
        const size_t index_length = static_cast<size_t>(h[13] | h[14] << 8);
        const size_t text_length = h[15] < 254 ? h[15] : 254;
        const size_t index_end = at + (index_length < size - at ? index_length : size - at);
        in.index.assign(data + at, data + index_end);
        at = index_end;
        const size_t text_end = at + (text_length < size - at ? text_length : size - at);
        in.text.assign(reinterpret_cast<const char*>(data) + at, text_end - at);
        in.memory.assign(data + text_end, data + size);
        return in;
    }

    std::string encode() const {
        const size_t text_length = text.size() < 254 ? text.size() : 254;
        const uint8_t h[kHeaderSize] = {res_index,
                                        stream,
                                        area,
                                        flags,
                                        static_cast<uint8_t>(stream_width & 0xFF),
                                        static_cast<uint8_t>(stream_width >> 8),
                                        static_cast<uint8_t>(static_cast<uint16_t>(x) & 0xFF),
                                        static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8),
                                        static_cast<uint8_t>(static_cast<uint16_t>(y) & 0xFF),
                                        static_cast<uint8_t>(static_cast<uint16_t>(y) >> 8),
                                        start_steps,
                                        room_cut_steps,
                                        background,
                                        static_cast<uint8_t>(index.size() & 0xFF),
                                        static_cast<uint8_t>((index.size() >> 8) & 0xFF),
                                        static_cast<uint8_t>(text_length)};
        std::string out(reinterpret_cast<const char*>(h), kHeaderSize);
        out.append(index.begin(), index.end());
        out.append(text, 0, text_length);
        out.append(memory.begin(), memory.end());
        return out;
    }
};
