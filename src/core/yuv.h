// SPDX-License-Identifier: MIT
//
// The one RGB to YCbCr conversion of the daemon (BT.601 studio range), used
// for bitmap palettes and for the text colour alike, so that a colour looks
// the same in an icon and in a text.
#pragma once

#include <cstdint>

struct Ycbcr {
    uint8_t y;
    uint8_t cb;
    uint8_t cr;
};

// Single-precision arithmetic in a fixed order, truncated towards zero: the
// boot loader's display converts the same way, and white must come out as
// Y 235, Cb 128, Cr 127 on both. A fused multiply-add would change the
// rounding (and with it the truncated result) on targets with FMA; statements
// alone do not stop GCC from fusing, so the build turns contraction off
// (-ffp-contract=off) and the tests check the values on every target.
inline Ycbcr rgb_to_ycbcr(uint8_t red, uint8_t green, uint8_t blue) {
    const float r = red;
    const float g = green;
    const float b = blue;

    float gy = g * 0.504f;
    float ry = r * 0.257f;
    float by = b * 0.098f;
    float y = gy + ry;
    y = y + by;
    y = y + 16.0f;

    float bcb = b * 0.439f;
    float gcb = g * 0.291f;
    float rcb = r * 0.148f;
    float cb = bcb - gcb;
    cb = cb - rcb;
    cb = cb + 128.0f;

    float rcr = r * 0.439f;
    float gcr = g * 0.368f;
    float bcr = b * 0.071f;
    float cr = rcr - gcr;
    cr = cr - bcr;
    cr = cr + 128.0f;

    Ycbcr out;
    out.y = static_cast<uint8_t>(static_cast<uint32_t>(y));
    out.cb = static_cast<uint8_t>(static_cast<uint32_t>(cb));
    out.cr = static_cast<uint8_t>(static_cast<uint32_t>(cr));
    return out;
}
