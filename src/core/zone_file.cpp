// SPDX-License-Identifier: MIT

#include "core/zone_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/tzif_footer.h"
#include "platform/platform.h"

namespace {

// The largest zone file is about 4 KiB; anything much larger is no zone.
constexpr size_t kLargestZoneFile = 1 << 20;

}  // namespace

int read_zone_rule(const char* path, char* rule, size_t size) {
    // The deleter closes the file on every return path.
    std::unique_ptr<FILE, decltype(&fclose)> file(platform_fopen(path, "rb"), &fclose);
    if (!file) return -1;
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file.get())) > 0) {
        bytes.insert(bytes.end(), block, block + n);
        // Checked after each block, so reading stops at most one block past 1 MiB.
        if (bytes.size() > kLargestZoneFile) {
            errno = EFBIG;
            return -1;
        }
    }
    if (ferror(file.get())) {
        errno = EIO;
        return -1;
    }
    // A file read whole whose footer is missing or does not fit rule gives 1, not -1, and errno is
    // not set here.
    return tzif_footer(bytes.data(), bytes.size(), rule, size) < 0 ? 1 : 0;
}
