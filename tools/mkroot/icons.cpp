// SPDX-License-Identifier: MIT

#include "icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The boxes are 48 rows high at the two large resolutions and 24 at the small
// ones; each width leaves the icon clear of the next item to its right (for
// the moon and the unit icons, clear of a three-character temperature).
const ResolutionArt kResolutionArt[4] = {
    {0, 1920, 1080, 200, 104, 56, 48, 0, 36, 44, 4, 32, 44, 4},
    {1, 1280, 720, 132, 68, 32, 24, 0, 20, 24, 0, 16, 24, 0},
    {2, 848, 480, 88, 44, 32, 24, 0, 20, 24, 0, 16, 24, 0},
    {3, 2496, 1872, 200, 128, 56, 48, 0, 36, 48, 0, 32, 48, 0},
};

namespace {

constexpr double kPi = 3.14159265358979323846;
// Length of the lunar cycle in days; the 30 lunar days are spread over it.
constexpr double kSynodicMonth = 29.53;

// Colours are in 0 to 255 per channel, the range of the canvas.
const Rgb kWhite{240, 240, 240};
const Rgb kGreen{76, 200, 90};
const Rgb kAmber{245, 166, 35};
const Rgb kRed{235, 64, 52};
const Rgb kMoonLit{250, 242, 212};
const Rgb kMoonDark{46, 50, 64};
const Rgb kStampPaper{246, 178, 46};
const Rgb kStampInk{64, 36, 4};

// Rows of the digits in an icon whose first row is `offset` rows below the
// top of the glyph cells.
struct Band {
    // Row of the top of the digits, in the icon's own rows.
    double top;
    double baseline;
    double height() const { return baseline - top; }
    double centre() const { return (top + baseline) / 2; }
};

// Moves glyph-cell rows into icon rows by the icon's offset: digit_top 10, baseline 40 and offset
// 4 give top 6, baseline 36, height 30 and centre 21.
Band digit_band(const GlyphScale& scale, int offset) {
    return Band{static_cast<double>(scale.digit_top) - offset, static_cast<double>(scale.baseline) - offset};
}

// Pixels left black on the canvas become the key in the picture; everything else maps to the
// nearest shade of `palette`.
Picture finish(const Canvas& canvas, const Palette& palette) {
    Picture p;
    p.width = canvas.width;
    p.height = canvas.height;
    p.rows = quantize(canvas, palette);
    p.palette = palette;
    return p;
}

}  // namespace

// The body is centred on the digits, its height 80% of theirs and its width twice that. With a
// digit height of 30: body 24 x 48, stroke 2.4, corner radius 3.12, nub 4 x 11.
Picture draw_battery(const ResolutionArt& art, const GlyphScale& scale, int level) {
    const int w = art.battery_width;
    const int h = art.battery_height;
    const Band band = digit_band(scale, art.battery_offset);
    const double body_h = std::round(band.height() * 0.8);
    const double body_w = 2 * body_h;
    // At least one column is left free on the left.
    const double x0 = std::max(1.0, std::round(w * 0.04));
    const double y0 = std::round(band.centre() - body_h / 2);
    const double x1 = x0 + body_w;
    const double y1 = y0 + body_h;
    const double stroke = std::max(1.4, body_h * 0.1);
    const double radius = stroke * 1.3;
    const double nub_w = std::max(2.0, std::round(body_h * 0.18));
    const double nub_h = std::round(body_h * 0.45);
    const double nub_y0 = band.centre() - nub_h / 2;

    Mask outline = shape_mask(w, h, [&](double x, double y) {
        // The inner radius is the outer one less the stroke, never below zero, so the ring keeps
        // the same thickness around its corners.
        const bool ring = in_rounded_rect(x, y, x0, y0, x1, y1, radius) &&
                          !in_rounded_rect(x, y, x0 + stroke, y0 + stroke, x1 - stroke, y1 - stroke,
                                           std::max(0.0, radius - stroke));
        // The nub starts half a pixel inside the body's right edge, so no gap opens between them.
        const bool nub = in_rounded_rect(x, y, x1 - 0.5, nub_y0, x1 + nub_w, nub_y0 + nub_h, nub_w * 0.4);
        return ring || nub;
    });
    // Five bars across the inside, filled from the left.
    const double inset = stroke + std::max(1.0, body_h * 0.08);
    // With a body height of 24: inset 4.32, gap 1.68, inner width 39.36, and each of the five bars
    // 6.53 wide.
    const double gap = std::max(1.0, body_h * 0.07);
    const double inner_w = body_w - 2 * inset;
    const double bar_w = (inner_w - 4 * gap) / 5;
    Mask bars = shape_mask(w, h, [&](double x, double y) {
        if (y < y0 + inset || y > y1 - inset) return false;
        // A level above 5 shows five bars; level 0 shows none.
        for (int i = 0; i < level && i < 5; ++i) {
            const double bx = x0 + inset + i * (bar_w + gap);
            if (x >= bx && x <= bx + bar_w) return true;
        }
        return false;
    });

    // Levels 0 and 1 get red bars, 2 amber, 3 and up green; level 0 also paints the outline red
    // instead of white.
    const Rgb bar_colour = level <= 1 ? kRed : level == 2 ? kAmber : kGreen;
    Canvas canvas = make_canvas(w, h);
    paint(&canvas, level == 0 ? kRed : kWhite, outline);
    paint(&canvas, bar_colour, bars);
    // One palette holding all four colours serves every level, with 63 shades each for the
    // anti-aliased edges.
    return finish(canvas, ramp_palette({kWhite, kGreen, kAmber, kRed}));
}

double moon_lit_fraction(int number) {
    const double day = 30 - number;  // lunar day 1 to 30
    // Day 1 gives phase 0, and day 30 gives 29/29.53 of the cycle, just short of a full turn. Icon
    // 29 gives 0 lit, icon 15 (day 15, phase 2.98) gives 0.99, icon 0 gives about 0.003.
    const double phase = 2 * kPi * std::clamp((day - 1) / kSynodicMonth, 0.0, 1.0);
    return (1 - std::cos(phase)) / 2;
}

Picture draw_moon(const ResolutionArt& art, const GlyphScale& scale, int number) {
    const int w = art.moon_width;
    const int h = art.moon_height;
    const Band band = digit_band(scale, art.moon_offset);
    const double cx = w / 2.0;
    const double cy = band.centre();
    // The radius is 55% of the digit height, but one pixel less than half the width at most, so
    // the disc fits across.
    const double r = std::min(band.height() * 0.55, w / 2.0 - 1);
    const double day = 30 - number;
    // The same phase as in moon_lit_fraction, so the drawing agrees with the lit share it reports.
    const double phase = 2 * kPi * std::clamp((day - 1) / kSynodicMonth, 0.0, 1.0);
    const bool waxing = phase <= kPi;
    const double c = std::cos(phase);

    Mask disc = shape_mask(w, h, [&](double x, double y) { return in_circle(x, y, cx, cy, r); });
    // The terminator is half an ellipse whose width follows the phase; the
    // growing moon is lit on the right, the waning moon on the left.
    Mask lit = shape_mask(w, h, [&](double x, double y) {
        if (!in_circle(x, y, cx, cy, r)) return false;
        const double dy = y - cy;
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        const double dx = x - cx;
        // The half-chord of each row is scaled by cos(phase). Waxing: phase 0 (c = 1) lights
        // nothing, phase pi/2 (c = 0) the right half, phase pi (c = -1) the whole disc. Waning
        // mirrors this to the left half and back down to nothing.
        return waxing ? dx > half * c : dx < -half * c;
    });
    Canvas canvas = make_canvas(w, h);
    // The dark disc goes down first and the lit part over it, so the unlit part of the moon stays
    // visible against the key.
    paint(&canvas, kMoonDark, disc);
    paint(&canvas, kMoonLit, lit);
    return finish(canvas, ramp_palette({kMoonLit, kMoonDark}));
}

int draw_unit_icon(const ResolutionArt& art, const GlyphScale& scale, const FontFace& font, char letter,
                   Picture* picture) {
    const int w = art.unit_width;
    const int h = art.unit_height;
    const Band band = digit_band(scale, art.unit_offset);
    // The degree ring's radius is 17% of the digit height and its thickness at least one pixel;
    // its left edge is at column 1 and its top on the digits' top row.
    const double ring_r = band.height() * 0.17;
    const double ring_t = std::max(1.0, band.height() * 0.075);
    const double ring_cx = 1 + ring_r;
    const double ring_cy = band.top + ring_r;
    Mask mask = shape_mask(w, h, [&](double x, double y) {
        return in_circle(x, y, ring_cx, ring_cy, ring_r) && !in_circle(x, y, ring_cx, ring_cy, ring_r - ring_t);
    });

    // The letter matches the digits of the glyph set, narrowed if the icon
    // is too small for it.
    const char text[2] = {letter, '\0'};
    // The letter starts at the first whole column past the ring plus a gap of at least one pixel.
    const int left = static_cast<int>(std::ceil(ring_cx + ring_r + std::max(1.0, band.height() * 0.06)));
    TextStyle style{scale.em_x, scale.em_y, 0};
    InkBox ink{};
    for (int attempt = 0;; ++attempt) {
        if (measure_text(font, text, style, &ink) != 0) return -1;
        // Room runs up to the last column but one.
        const int room = w - 1 - left;
        const int ink_w = ink.right - ink.left;
        if (ink_w <= room || attempt == 8) break;
        // Narrows by the ratio of room to ink width, with a quarter-pixel margin, but to no less
        // than half per attempt; after attempt 8 the letter is kept as it is.
        style.em_x *= std::max(0.5, (room - 0.25) / ink_w);
    }
    // The pen is moved left by the ink's left offset, so the ink starts exactly at `left`; the
    // letter goes into the same mask as the ring, so the silhouette covers both.
    if (draw_text(font, text, style, left - ink.left, static_cast<int>(band.baseline), &mask) != 0) return -1;

    picture->width = w;
    picture->height = h;
    // Silhouettes have no partial pixels, so strokes keep what covers nearly half.
    picture->rows = silhouette(mask, 0.45f);
    // Pure white, in contrast to the shaded palettes of the other icons.
    picture->palette = silhouette_palette(Rgb{255, 255, 255});
    return 0;
}

int draw_logo(const ResolutionArt& art, const FontFace& font, Picture* picture) {
    const int w = art.logo_width;
    const int h = art.logo_height;
    // A landscape postage stamp: perforated edges, a thin inner frame and
    // the word in the middle.
    const double margin = std::max(1.0, std::round(h * 0.05));
    const double x0 = margin, y0 = margin, x1 = w - margin, y1 = h - margin;
    const double hole_r = std::max(1.2, h * 0.045);
    const double spacing = hole_r * 2.8;
    // There are at least two holes per edge.
    const int holes_x = std::max(2, static_cast<int>(std::lround((x1 - x0) / spacing)));
    const int holes_y = std::max(2, static_cast<int>(std::lround((y1 - y0) / spacing)));
    auto in_hole = [&](double x, double y) {
        for (int i = 0; i < holes_x; ++i) {
            // Hole centres lie on the paper's edge, so each hole cuts a half-circle out of it.
            const double hx = x0 + (i + 0.5) * (x1 - x0) / holes_x;
            if (in_circle(x, y, hx, y0, hole_r) || in_circle(x, y, hx, y1, hole_r)) return true;
        }
        for (int i = 0; i < holes_y; ++i) {
            const double hy = y0 + (i + 0.5) * (y1 - y0) / holes_y;
            if (in_circle(x, y, x0, hy, hole_r) || in_circle(x, y, x1, hy, hole_r)) return true;
        }
        return false;
    };
    Mask paper = shape_mask(w, h, [&](double x, double y) {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && !in_hole(x, y);
    });
    // The frame sits 14% of the height inside the paper, at least one pixel thick; its inner
    // corner radius is half the outer one.
    const double frame_inset = h * 0.14;
    const double frame_t = std::max(1.0, h * 0.025);
    const double fx0 = x0 + frame_inset, fy0 = y0 + frame_inset;
    const double fx1 = x1 - frame_inset, fy1 = y1 - frame_inset;
    Mask ink = shape_mask(w, h, [&](double x, double y) {
        return in_rounded_rect(x, y, fx0, fy0, fx1, fy1, frame_t * 2) &&
               !in_rounded_rect(x, y, fx0 + frame_t, fy0 + frame_t, fx1 - frame_t, fy1 - frame_t, frame_t);
    });

    // The word fills the frame less a small padding, measured at a reference
    // size and scaled.
    const char* word = "stampel";
    const double pad = std::max(1.0, h * 0.07);
    const double room_w = (fx1 - fx0) - 2 * (frame_t + pad);
    const double room_h = (fy1 - fy0) - 2 * (frame_t + pad);
    const double reference = 100;
    InkBox box{};
    if (measure_text(font, word, TextStyle{reference, reference, reference * 0.04}, &box) != 0) return -1;
    // Ink size grows with the text size, so one measurement at size 100 gives the size that fits
    // both ways: the smaller of the width and height ratios, times 100. The third style value
    // grows with the size as well.
    const double size = reference * std::min(room_w / (box.right - box.left), room_h / (box.bottom - box.top));
    const TextStyle style{size, size, size * 0.04};
    // A second measurement at the final size gives the ink box used to centre the word.
    if (measure_text(font, word, style, &box) != 0) return -1;
    // Pen position and baseline put the centre of the ink box on the centre of the frame.
    const int pen_x = static_cast<int>(std::lround((fx0 + fx1) / 2 - (box.left + box.right) / 2.0));
    const int baseline = static_cast<int>(std::lround((fy0 + fy1) / 2 - (box.top + box.bottom) / 2.0));
    if (draw_text(font, word, style, pen_x, baseline, &ink) != 0) return -1;

    Canvas canvas = make_canvas(w, h);
    paint(&canvas, kStampPaper, paper);
    // The ink lies on the paper only.
    for (size_t i = 0; i < ink.coverage.size(); ++i) ink.coverage[i] = std::min(ink.coverage[i], paper.coverage[i]);
    paint(&canvas, kStampInk, ink);
    *picture = finish(canvas, ramp_palette({kStampPaper, kStampInk}));
    return 0;
}
