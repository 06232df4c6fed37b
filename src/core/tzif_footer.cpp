// SPDX-License-Identifier: MIT

#include "core/tzif_footer.h"

#include <cstring>

namespace {

constexpr size_t kHeaderSize = 44;

uint32_t read_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Bytes of the data block after a header, for times of `time_size` bytes.
// The counts are at most 2^32 each, so the sum fits 64 bits.
uint64_t block_size(const uint8_t* header, uint64_t time_size) {
    const uint64_t isutcnt = read_be32(header + 20);
    const uint64_t isstdcnt = read_be32(header + 24);
    const uint64_t leapcnt = read_be32(header + 28);
    const uint64_t timecnt = read_be32(header + 32);
    const uint64_t typecnt = read_be32(header + 36);
    const uint64_t charcnt = read_be32(header + 40);
    return timecnt * time_size + timecnt + typecnt * 6 + charcnt + leapcnt * (time_size + 4) + isstdcnt + isutcnt;
}

bool is_header(const uint8_t* p) { return memcmp(p, "TZif", 4) == 0; }

}  // namespace

int tzif_footer(const uint8_t* data, size_t size, char* out, size_t out_size) {
    if (data == nullptr || size < kHeaderSize || !is_header(data) || data[4] < '2') return -1;
    // The first block keeps 32-bit times for old readers; the second
    // header, its 64-bit block and then the footer follow it.
    const uint64_t second = kHeaderSize + block_size(data, 4);
    if (second > size || size - second < kHeaderSize || !is_header(data + second)) return -1;
    const uint64_t footer = second + kHeaderSize + block_size(data + second, 8);
    if (footer >= size || data[footer] != '\n') return -1;
    const uint8_t* text = data + footer + 1;
    const uint8_t* end = static_cast<const uint8_t*>(memchr(text, '\n', size - footer - 1));
    if (end == nullptr || end == text) return -1;
    const size_t length = static_cast<size_t>(end - text);
    if (length >= out_size) return -1;
    for (size_t i = 0; i < length; i++) {
        // A footer is printable ASCII; anything else is no footer.
        if (text[i] < 0x20 || text[i] > 0x7e) return -1;
        out[i] = static_cast<char>(text[i]);
    }
    out[length] = '\0';
    return 0;
}
