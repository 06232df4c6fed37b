// SPDX-License-Identifier: MIT
//
// Little-endian fields, as the camera's SoC and its files store them: the
// driver's records, BMP headers and glyph index entries. Read and written
// byte by byte, so the result does not depend on the host's own byte order or
// on the alignment of the bytes.
#pragma once

#include <cstdint>
#include <vector>

inline uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t get_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void put_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put_le32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Appends the four bytes of `v` to a growing file image.
inline void append_le32(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t bytes[4];
    put_le32(bytes, v);
    out->insert(out->end(), bytes, bytes + 4);
}
