// SPDX-License-Identifier: MIT

#include "support/zone_file.h"

std::string zone_file(char version, const std::string& rule) {
    auto header = [&] {
        std::string h = "TZif";
        h += version;
        h += std::string(15, '\0');
        // The six big-endian 32-bit header counts: no UT or standard flags, leap seconds or
        // transitions, then one zone type and four bytes of abbreviation.
        for (int count : {0, 0, 0, 0, 1, 4}) h += std::string{'\0', '\0', '\0', static_cast<char>(count)};
        return h;
    };
    // One six-byte type of offset 0 pointing at abbreviation 0, then the four bytes "UTC" and its
    // terminating zero.
    const std::string block = std::string(6, '\0') + "UTC" + std::string(1, '\0');
    std::string file = header() + block;
    // Versions 2 on repeat header and block, then the rule between newlines.
    if (version >= '2') file += header() + block + "\n" + rule + "\n";
    return file;
}
