// SPDX-License-Identifier: MIT

#include "overlay/resources/bmp_loader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

#include "core/yuv.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace {

constexpr int kPaletteBytes = 1024;
constexpr long kPixelStart = 14 + 40 + kPaletteBytes;  // rows follow the palette directly
// Rows are swapped through a temporary of this size, so no row may be longer;
// and no picture is taller than the tallest stream. Both are refused before
// anything is allocated, so that no header can make the loader take memory
// for a picture the overlay could not show.
constexpr int kRowSwapBytes = 1024;
constexpr int kMaxPictureHeight = 1872;

using File = std::unique_ptr<FILE, decltype(&fclose)>;

// One read; adds what arrived to `position` and tells whether all of it did.
bool read_exact(FILE* file, void* into, size_t count, long long* position) {
    size_t got = fread(into, 1, count, file);
    *position += static_cast<long long>(got);
    return got == count;
}

// Reads the file header field by field and the information header in one
// piece, into the image as they come.
bool read_headers(FILE* file, BmpHeader* header, long long* position) {
    uint8_t b[40];
    memset(b, 0, sizeof b);
    if (!read_exact(file, b, 2, position)) return false;
    header->file_type = get_le16(b);
    if (!read_exact(file, b, 4, position)) return false;
    header->file_size = get_le32(b);
    if (!read_exact(file, b, 2, position)) return false;
    header->reserved1 = get_le16(b);
    if (!read_exact(file, b, 2, position)) return false;
    header->reserved2 = get_le16(b);
    if (!read_exact(file, b, 4, position)) return false;
    header->data_start = get_le32(b);
    bool whole = read_exact(file, b, 40, position);
    header->info_size = get_le32(b);
    header->bmp_width = static_cast<int32_t>(get_le32(b + 4));
    header->bmp_height = static_cast<int32_t>(get_le32(b + 8));
    header->planes = get_le16(b + 12);
    header->bit_count = get_le16(b + 14);
    memcpy(header->info_rest, b + 16, sizeof header->info_rest);
    return whole;
}

// Byte length of the open file, or -1.
long long file_length(FILE* file) {
    long here = ftell(file);
    if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
    long end = ftell(file);
    if (fseek(file, here, SEEK_SET) != 0) return -1;
    return end;
}

void report_short_file(const char* path, long long length, long long needed) {
    printf("Bmp %s ends early: %lld bytes where %lld are needed\n", path, length, needed);
}

// Information header fields past the bit count, as offsets into info_rest.
constexpr int kCompressionAt = 0;
constexpr int kColoursUsedAt = 16;

// The header fields the layout fixes beyond those the named checks cover:
// anything else would make the bytes read as palette and rows mean something
// other than what they are. Returns false after a message.
bool fixed_fields_accepted(const char* path, const BmpHeader& header) {
    const uint32_t compression = get_le32(header.info_rest + kCompressionAt);
    const uint32_t colours_used = get_le32(header.info_rest + kColoursUsedAt);
    if (header.info_size != 40 || header.planes != 1) {
        printf("Bmp %s has an information header of %u bytes and %u planes; 40 and 1 are supported\n", path,
               static_cast<unsigned>(header.info_size), static_cast<unsigned>(header.planes));
        return false;
    }
    if (compression != 0) {
        printf("Bmp %s is compressed (method %u); only uncompressed rows are supported\n", path,
               static_cast<unsigned>(compression));
        return false;
    }
    // 0 means the full table for 8 bits a pixel.
    if (colours_used != 0 && colours_used != 256) {
        printf("Bmp %s declares %u palette colours; all 256 are needed\n", path, static_cast<unsigned>(colours_used));
        return false;
    }
    if (header.data_start != kPixelStart) {
        printf("Bmp %s has its rows at byte %u; they must follow the palette at byte %ld\n", path,
               static_cast<unsigned>(header.data_start), kPixelStart);
        return false;
    }
    return true;
}

// Checks the whole header against the file before anything is sized from
// it, so that a hostile header costs no memory: the pixel block is allocated
// only for a file that will load. The refusals keep the order in which
// reading the file first would report them: the reads stop after the palette
// and `bmp_height` rows of `bmp_width` bytes, so the length check compares
// that position with the declared size, then come the signature and the bit
// count. Returns the byte size of the pixel block, or -1 after a message.
long long checked_block_size(FILE* file, const char* path, const BmpHeader& header) {
    const int32_t width = header.bmp_width;
    const int32_t height = header.bmp_height;
    const int bytes_per_pixel = header.bit_count / 8;
    // Fewer bits a pixel than the rows' one byte is told first, as the block
    // sized from such a header could not hold the rows.
    if (bytes_per_pixel == 0) {
        printf("Only support 8bit bmp!!!\n");
        return -1;
    }
    if (width <= 0 || height <= 0) {
        printf("Bmp %s has no pixels: width %d height %d\n", path, width, height);
        return -1;
    }
    if (width > kRowSwapBytes) {
        printf("Bmp %s is %d pixels wide, more than the %d supported\n", path, width, kRowSwapBytes);
        return -1;
    }
    if (height > kMaxPictureHeight) {
        printf("Bmp %s is %d pixels high, more than the %d supported\n", path, height, kMaxPictureHeight);
        return -1;
    }
    // data_size and the file size field are 32-bit; a picture whose block or
    // file would not fit in them cannot be described by a valid header.
    const long long row_bytes = static_cast<long long>(width) * height;
    if (row_bytes * bytes_per_pixel > INT32_MAX - kPixelStart) {
        printf("Bmp %s is too large: %dx%d pixels\n", path, width, height);
        return -1;
    }
    // Where reading the palette and the rows would stop.
    const long long read_end = kPixelStart + row_bytes;
    const long long length = file_length(file);
    if (length < read_end) {
        report_short_file(path, length, read_end);
        return -1;
    }
    if (read_end != header.file_size) {
        printf("Read file lenght not match, read_len:%d file_size:%d\n", static_cast<int>(read_end),
               static_cast<int>(header.file_size));
        return -1;
    }
    if (header.file_type != 0x4D42) {  // 'B' then 'M'
        printf("Not bmp file:%s!\n", path);
        return -1;
    }
    // Only 8: a count of 9 to 15 bits is no BMP layout either.
    if (header.bit_count != 8) {
        printf("Only support 8bit bmp!!!\n");
        return -1;
    }
    if (!fixed_fields_accepted(path, header)) return -1;
    return row_bytes;
}

// Reads the palette and the rows, bottom row first as the file stores them.
// The length was checked before, but the file may change while it is read.
bool read_palette_and_rows(FILE* file, const char* path, const BmpHeader& header, uint8_t* palette,
                           uint8_t* pixels, long long* position) {
    const int32_t width = header.bmp_width;
    const int32_t height = header.bmp_height;
    bool whole = read_exact(file, palette, kPaletteBytes, position);
    for (int32_t r = 0; whole && r < height; ++r) {
        whole = read_exact(file, pixels + static_cast<size_t>(r) * width, static_cast<size_t>(width), position);
    }
    if (!whole) report_short_file(path, *position, kPixelStart + static_cast<long long>(width) * height);
    return whole;
}

// Converts the file's palette (blue, green, red and an unused fourth byte) into the image's
// YCbCr planes.
void convert_palette(const uint8_t* palette, BmpImage* image) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = palette + 4 * i;
        Ycbcr c = rgb_to_ycbcr(entry[2], entry[1], entry[0]);
        image->palette_y[i] = c.y;
        image->palette_cb[i] = c.cb;
        image->palette_cr[i] = c.cr;
    }
}

// The file stores the bottom row first; the overlay wants the top first.
void put_top_row_first(uint8_t* pixels, int32_t width, int32_t height) {
    uint8_t swap[kRowSwapBytes];
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* top = pixels + static_cast<size_t>(i) * width;
        uint8_t* bottom = pixels + static_cast<size_t>(height - 1 - i) * width;
        memcpy(swap, top, static_cast<size_t>(width));
        memcpy(top, bottom, static_cast<size_t>(width));
        memcpy(bottom, swap, static_cast<size_t>(width));
    }
}

}  // namespace

int load_bmp(const char* path, BmpImage* image) {
    // A missing file is told apart before fopen, which would allocate its
    // stream only to give it back: a missing item is tried on every pass.
    // An empty path names no file and costs no system call at all.
    struct stat st;
    const bool present = path[0] != '\0' && platform_stat(path, &st) == 0;
    File file(present ? platform_fopen(path, "rb") : nullptr, &fclose);
    if (!file) {
        printf("Cann't open the file %s\n", path);
        return -1;
    }
    BmpHeader* header = &image->header;
    long long position = 0;
    if (!read_headers(file.get(), header, &position)) {
        report_short_file(path, position, kPixelStart);
        return -1;
    }

    std::unique_ptr<uint8_t[]> rgb_table(new (std::nothrow) uint8_t[kPaletteBytes]);
    if (!rgb_table) {
        printf("Allocate ptr_rgb_table failed!\n");
        return -1;
    }
    const long long block = checked_block_size(file.get(), path, *header);
    if (block < 0) return -1;

    std::vector<uint8_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(block));
    } catch (const std::bad_alloc&) {
        printf("Allocate bmp_buffer failed!\n");
        return -1;
    }
    if (!read_palette_and_rows(file.get(), path, *header, rgb_table.get(), pixels.data(), &position)) return -1;

    convert_palette(rgb_table.get(), image);
    put_top_row_first(pixels.data(), header->bmp_width, header->bmp_height);
    image->data = std::move(pixels);
    image->data_size = static_cast<int32_t>(block);
    image->loaded = 1;
    return 0;
}
