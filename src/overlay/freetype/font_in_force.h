// SPDX-License-Identifier: MIT
//
// The font the text library renders with: one face at one size at a time,
// set again only when a text asks for another size or font. A font file
// that cannot be set is not tried again while it stays as it was, and a font
// file that changes is read again.
#pragma once

#include <cstdint>

// Returned by text_set_font for a font refused before and unchanged since.
constexpr int kFontRefusedBefore = -2;

// The size a text renders at when it names none.
constexpr uint32_t kDefaultPixelSize = 32;

// Puts font `font_path` (the camera's path) at `pixel_size` in force in the
// library, with an outline of `outline_width` pixels, unless it already is.
// Every stream renders its texts at the size its resolution's layout gives,
// so the size changes whenever a stream of another size comes next. Returns
// 0, -1 when the library refuses the font (its message printed), or
// kFontRefusedBefore, silently, when it refused the same unchanged file
// before (missing, not a regular file, or the same broken file: it costs its
// messages once, not on every pass and stream, and is tried again as soon as
// the file appears or changes).
int text_set_font(const char* font_path, uint32_t pixel_size, uint8_t outline_width);

// When the file of the font in force changed since it was put in force,
// starts the library afresh so that the next text opens it again, and
// returns true (every text must then be rendered afresh). One look at the
// file; called once per pass.
bool check_font_file();

// Forgets the font in force, as at process start (the library is stopped or
// started again with it).
void font_in_force_reset();
