// SPDX-License-Identifier: MIT
#include "font_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli.h"

namespace {

// FreeType's reasons for the failures a user can cause.
const char* why_not_a_font(FT_Error error) {
    // Three FreeType codes get a reason worded for the user; every other code gets the general
    // one.
    switch (error) {
    case 0x02: return "not a font file FreeType knows";
    case 0x03: return "the font file is broken";
    case 0x06: return "the font file is broken or not a font";
    default: return "FreeType cannot read it";
    }
}

}  // namespace

// Both outputs are nulled first so that every failure leaves them null.
int open_font_file(const char* font_path, FT_Library* library, FT_Face* face) {
    *library = nullptr;
    *face = nullptr;
    // FreeType says only that it failed; the file itself says why.
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(font_path, "rb"), &fclose);
    // The file is opened only to get the system's reason for a failure. It is closed on return,
    // and FreeType opens the path by itself.
    if (!file) return report_failure("cannot open font %s: %s", font_path, strerror(errno)), -1;
    if (FT_Init_FreeType(library) != 0) {
        *library = nullptr;
        return report_failure("cannot open font %s: FreeType does not start", font_path), -1;
    }
    const FT_Error error = FT_New_Face(*library, font_path, 0, face);
    if (error != 0) {
        *face = nullptr;
        // The library is released when the face fails, so a failure leaves nothing open.
        FT_Done_FreeType(*library);
        *library = nullptr;
        report_failure("cannot open font %s: %s (FreeType error 0x%02X)", font_path, why_not_a_font(error),
                       static_cast<unsigned>(error));
        return -1;
    }
    return 0;
}
