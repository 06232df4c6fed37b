// SPDX-License-Identifier: MIT
//
// What the tests of the resource tools share: the font they render from.
#pragma once

#include <sys/stat.h>

// The font the demo tree is made from (Debian package fonts-dejavu-core).
constexpr const char* kTestFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline bool font_available() {
    struct stat st;
    return stat(kTestFont, &st) == 0;
}
