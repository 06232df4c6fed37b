// SPDX-License-Identifier: MIT
//
// Opening a TrueType font for the tools, with a message that says why it
// cannot be used.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

// Opens the font at `font_path` in a new FreeType library. Returns 0, or -1
// with both null after "tool: cannot open font PATH: why" on standard error
// (the system's reason when the file cannot be read, FreeType's otherwise).
int open_font_file(const char* font_path, FT_Library* library, FT_Face* face);
