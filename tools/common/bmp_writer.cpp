// SPDX-License-Identifier: MIT

#include "bmp_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/byte_order.h"

namespace {

// The 14-byte file header followed by the 40-byte information header.
constexpr uint32_t kHeadersSize = 14 + 40;
// 256 palette entries of 4 bytes each.
constexpr uint32_t kPaletteSize = 1024;

}  // namespace

int write_bmp8(const char* path, int width, int height, const uint8_t palette_bgra[1024],
               const uint8_t* rows_top_first) {
    // A width that is a multiple of 4 makes each row exactly width bytes with no padding.
    if (width <= 0 || height <= 0 || width % 4 != 0) {
        fprintf(stderr, "%s: cannot write a %dx%d BMP: the width must be a positive multiple of 4\n",
                program_invocation_short_name, width, height);
        return -1;
    }
    // Computed in 64 bits so that a large width times height cannot wrap before the size test.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t file_size = kHeadersSize + kPaletteSize + pixels;
    // Keeps the size within the header's 32-bit fields as a signed value.
    if (file_size > 0x7FFFFFFFULL) {
        fprintf(stderr, "%s: cannot write a %dx%d BMP: the file would be larger than 2 GiB\n",
                program_invocation_short_name, width, height);
        return -1;
    }

    uint8_t headers[kHeadersSize];
    // Zeroing leaves the reserved fields, the compression field (0, uncompressed) and the
    // resolution fields at 0.
    memset(headers, 0, sizeof headers);
    headers[0] = 'B';
    headers[1] = 'M';
    put_le32(headers + 2, static_cast<uint32_t>(file_size));
    put_le32(headers + 10, kHeadersSize + kPaletteSize);  // pixels follow the palette
    put_le32(headers + 14, 40);                           // information header size
    put_le32(headers + 18, static_cast<uint32_t>(width));
    // A positive height declares bottom-up rows in BMP.
    put_le32(headers + 22, static_cast<uint32_t>(height));
    put_le16(headers + 26, 1);                            // planes
    put_le16(headers + 28, 8);                            // bits per pixel
    put_le32(headers + 34, static_cast<uint32_t>(pixels)); // image size
    put_le32(headers + 46, 256);                          // colours used

    // Opened only after the size checks, so a refused size creates no file.
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path, "wb"), &fclose);
    if (!file) {
        fprintf(stderr, "%s: cannot create %s: %s\n", program_invocation_short_name, path, strerror(errno));
        return -1;
    }
    // Cleared so that a failure which sets no errno is reported as "short write".
    errno = 0;
    bool ok = fwrite(headers, 1, sizeof headers, file.get()) == sizeof headers &&
              fwrite(palette_bgra, 1, kPaletteSize, file.get()) == kPaletteSize;
    // Rows go out last to first because BMP stores the bottom row first.
    for (int r = height - 1; ok && r >= 0; --r) {
        const uint8_t* row = rows_top_first + static_cast<size_t>(r) * static_cast<size_t>(width);
        ok = fwrite(row, 1, static_cast<size_t>(width), file.get()) == static_cast<size_t>(width);
    }
    // fclose flushes the buffered tail; a full disk shows up only there.
    if (fclose(file.release()) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "%s: cannot write %s: %s\n", program_invocation_short_name, path,
                errno != 0 ? strerror(errno) : "short write");
        return -1;
    }
    return 0;
}
