// SPDX-License-Identifier: MIT
//
// Feeds arbitrary bytes to the BMP loader as a file. Besides the sanitizers'
// reports, it stops on any broken promise of the loader: a success must hold
// a full picture with a studio-range palette, a failure must leave nothing
// loaded or allocated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "overlay/resources/bmp_loader.h"

namespace {

int input_fd = -1;
char input_path[64];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Absolute paths must reach the host file system, not a simulator root.
    unsetenv("STAMPEL_SIM_ROOT");
    input_fd = memfd_create("bmp_input", 0);
    if (input_fd < 0) {
        perror("memfd_create");
        abort();
    }
    snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(input_fd, 0) != 0) abort();
    if (size > 0 && pwrite(input_fd, data, size, 0) != static_cast<ssize_t>(size)) abort();

    static BmpImage item;
    item = BmpImage{};
    int result = load_bmp(input_path, &item);
    if (result != 0) {
        if (result != -1 || item.loaded || !item.data.empty()) abort();
        return 0;
    }
    const BmpHeader& h = item.header;
    if (!item.loaded || item.data.empty() || h.bit_count / 8 != 1) abort();
    // Nothing wider or taller than an overlay area may hold is ever loaded.
    if (h.bmp_width > 1024 || h.bmp_height > 1872) abort();
    if (h.bmp_width <= 0 || h.bmp_height <= 0) abort();
    if (item.data_size != h.bmp_width * h.bmp_height) abort();
    // Bytes past the declared length are never read, so the file may be longer.
    if (h.file_size != 1078u + static_cast<uint32_t>(item.data_size) || h.file_size > size) abort();
    for (int i = 0; i < 256; ++i) {
        if (item.palette_y[i] < 16 || item.palette_y[i] > 235) abort();
        if (item.palette_cb[i] < 16 || item.palette_cb[i] > 240) abort();
        if (item.palette_cr[i] < 16 || item.palette_cr[i] > 240) abort();
    }
    // The top row of the picture is the last row the file holds.
    const size_t width = static_cast<size_t>(h.bmp_width);
    if (memcmp(item.data.data(), data + h.file_size - width, width) != 0) abort();
    return 0;
}
