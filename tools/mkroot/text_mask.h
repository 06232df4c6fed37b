// SPDX-License-Identifier: MIT
//
// Text drawn with FreeType into coverage masks, for the logo's wordmark and
// the letters of the temperature-unit icons.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "canvas.h"

// A font face open for the life of the holder.
struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();
};

// Returns 0 with the face open, or -1 after a message on standard error.
int open_font_face(const char* path, FontFace* font);

// Size and weight: pixels per em across and down, and how many pixels the
// strokes are thickened by.
struct TextStyle {
    double em_x;
    double em_y;
    double embolden;
};

// Ink extent of a text drawn with its pen at x 0 on baseline y 0, in pixels
// (y grows downwards, so `top` is negative above the baseline).
struct InkBox {
    int left;
    int top;
    int right;
    int bottom;
};

int measure_text(const FontFace& font, const char* text, const TextStyle& style, InkBox* box);

// Adds the text's coverage to `mask` with its pen starting at `pen_x` on
// baseline row `baseline`; parts outside the mask are dropped.
int draw_text(const FontFace& font, const char* text, const TextStyle& style, int pen_x, int baseline,
              Mask* mask);
