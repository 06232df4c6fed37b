// SPDX-License-Identifier: MIT
//
// Emboldening: grows a loaded glyph separately in width and height and
// corrects its metrics by the growth actually reached.
#include "text2bitmap_internal.h"

#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRIGONOMETRY_H

namespace {

enum class Axis { x, y };

// Pushes every edge of the outline outwards by `strength` along one axis and
// moves the glyph by `strength` in that axis' positive direction, so that it
// grows by about twice the strength. Only that axis' coordinates are written.
void embolden_pass(FT_Outline* outline, FT_Pos strength, Axis axis) {
    FT_Orientation orientation = FT_Outline_Get_Orientation(outline);
    if (orientation == FT_ORIENTATION_NONE) return;
    // The normal to the right of the direction of travel points out of a
    // TrueType contour and into a PostScript one.
    FT_Angle rotation = orientation == FT_ORIENTATION_TRUETYPE ? -FT_ANGLE_PI2 : FT_ANGLE_PI2;

    FT_Vector* points = outline->points;
    int first = 0;
    for (int c = 0; c < outline->n_contours; ++c) {
        int last = outline->contours[c];
        if (last < first) {
            first = last + 1;
            continue;
        }
        FT_Vector v_first = points[first];
        FT_Vector v_prev = points[last];
        FT_Vector v_cur = v_first;
        for (int n = first; n <= last; ++n) {
            // Point n + 1 has not been moved yet, so every angle is taken on
            // the outline as it was before this pass.
            FT_Vector v_next = n < last ? points[n + 1] : v_first;
            FT_Vector in = {v_cur.x - v_prev.x, v_cur.y - v_prev.y};
            FT_Vector out = {v_next.x - v_cur.x, v_next.y - v_cur.y};

            FT_Angle angle_in = FT_Atan2(in.x, in.y);
            FT_Angle angle_out = FT_Atan2(out.x, out.y);
            FT_Angle diff = FT_Angle_Diff(angle_in, angle_out);
            FT_Fixed scale = FT_Cos(diff / 2);

            FT_Vector shift = {0, 0};
            // A turn sharper than about 151 degrees would push the corner
            // far out; such points only move with the whole glyph.
            if (scale <= -0x4000 || scale >= 0x4000) {
                FT_Fixed d = FT_DivFix(strength, scale);
                FT_Vector_From_Polar(&shift, d, angle_in + diff / 2 - rotation);
            }
            if (axis == Axis::x) {
                points[n].x = v_cur.x + strength + shift.x;
            } else {
                points[n].y = v_cur.y + strength + shift.y;
            }
            v_prev = v_cur;
            v_cur = v_next;
        }
        first = last + 1;
    }
}

void correct_metrics(FT_GlyphSlot slot, FT_Pos xs, FT_Pos ys) {
    if (slot->advance.x != 0) slot->advance.x += xs;
    if (slot->advance.y != 0) slot->advance.y += ys;
    FT_Glyph_Metrics& m = slot->metrics;
    m.width += xs;
    m.height += ys;
    m.horiBearingY += ys;
    m.horiAdvance += xs;
    m.vertBearingX -= xs / 2;
    m.vertBearingY += ys;
    m.vertAdvance += ys;
    if (slot->format == FT_GLYPH_FORMAT_BITMAP) slot->bitmap_top += static_cast<FT_Int>(ys >> 6);
}

}  // namespace

int embolden_glyph(FT_GlyphSlot slot, int32_t x_strength, int32_t y_strength) {
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &slot->outline;
        FT_BBox before;
        FT_Outline_Get_CBox(outline, &before);
        if (FT_Outline_Get_Orientation(outline) == FT_ORIENTATION_NONE && outline->n_contours > 0) {
            return FT_Err_Invalid_Argument;
        }
        FT_Pos half_y = y_strength / 2;
        if (half_y != 0) embolden_pass(outline, half_y, Axis::y);
        FT_Pos half_x = x_strength / 2;
        if (half_x != 0) embolden_pass(outline, half_x, Axis::x);

        FT_BBox after;
        FT_Outline_Get_CBox(outline, &after);
        FT_Pos xs = (after.xMax - after.xMin) - (before.xMax - before.xMin);
        FT_Pos ys = (after.yMax - after.yMin) - (before.yMax - before.yMin);
        correct_metrics(slot, xs, ys);
        return 0;
    }
    if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        // Bitmaps grow in whole pixels, and always by at least one horizontally.
        FT_Pos xs = static_cast<FT_Pos>(x_strength) & ~static_cast<FT_Pos>(63);
        if (xs == 0) xs = 64;
        FT_Pos ys = static_cast<FT_Pos>(y_strength) & ~static_cast<FT_Pos>(63);
        // A bitmap font's glyph bitmap may point into the font's own memory;
        // the slot takes a copy first so that growing it reallocates only
        // memory the slot owns and the font stays as it was.
        FT_Error err = FT_GlyphSlot_Own_Bitmap(slot);
        if (err != 0) return err;
        err = FT_Bitmap_Embolden(slot->library, &slot->bitmap, xs, ys);
        if (err != 0) return err;
        correct_metrics(slot, xs, ys);
        return 0;
    }
    return -1;
}
