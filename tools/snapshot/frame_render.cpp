// SPDX-License-Identifier: MIT

#include "frame_render.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// 256 colour table entries of 4 bytes each.
constexpr uint64_t kClutBytes = 256 * 4;

// Rounds to the nearest integer and saturates to 0..255, since the YCbCr formulas can go outside
// that range.
uint8_t clamp_round(float v) {
    if (v <= 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(std::lround(v));
}

uint8_t blend(uint8_t over, uint8_t under, uint8_t alpha) {
    // Integer alpha blend rounded to nearest: over 200, under 100, alpha 128 gives (25600 + 12700
    // + 127) / 255 = 150; alpha 255 yields `over` exactly and alpha 0 yields `under` exactly.
    return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

// Says why the area cannot be drawn from `buffer_size` bytes, or "" when it can.
std::string misfit(int index, const InsertArea& a, uint64_t buffer_size) {
    char buf[256];
    // The sum is done in 64 bits, so a table offset near the 32-bit limit cannot wrap and pass the
    // check.
    if (a.clut_offset + kClutBytes > buffer_size) {
        snprintf(buf, sizeof buf,
                 "area %d: colour table at %" PRIu32 " ends past the buffer (%" PRIu64 " bytes); skipped",
                 index, a.clut_offset, buffer_size);
        return buf;
    }
    // An area with no pixels reads nothing past its table, so only the table had to fit.
    if (a.width == 0 || a.height == 0) return "";
    // The last byte read is the last column of the last row.
    uint64_t end = uint64_t(a.data_offset) + uint64_t(a.height - 1) * a.pitch + a.width;
    if (end > buffer_size) {
        snprintf(buf, sizeof buf,
                 "area %d: pixel rows at %" PRIu32 " (%" PRIu32 " x %" PRIu32 ", pitch %" PRIu32
                 ") end at byte %" PRIu64 ", past the buffer (%" PRIu64 " bytes); skipped",
                 index, a.data_offset, a.width, a.height, a.pitch, end, buffer_size);
        return buf;
    }
    return "";
}

}  // namespace

void draw_test_frame(Frame* frame, uint32_t width, uint32_t height) {
    frame->width = width;
    frame->height = height;
    frame->rgb.assign(size_t(width) * height * 3, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Squares alternate on the sum of the square indices: pixel (20, 3) is in square (1,
            // 0), an odd sum, so it is kGreyOdd.
            bool odd = ((x / kCheckerSize) + (y / kCheckerSize)) & 1;
            uint8_t* p = &frame->rgb[(size_t(y) * width + x) * 3];
            p[0] = p[1] = p[2] = odd ? kGreyOdd : kGreyEven;
        }
    }
}

void ycbcr_to_rgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t rgb[3]) {
    // Studio-range luma runs 16 to 235, so it is offset by 16 and scaled by 1.164 to reach 0..255;
    // chroma is centred on 128.
    float l = 1.164f * (float(y) - 16.0f);
    float u = float(cb) - 128.0f;
    float v = float(cr) - 128.0f;
    rgb[0] = clamp_round(l + 1.596f * v);
    rgb[1] = clamp_round(l - 0.813f * v - 0.391f * u);
    rgb[2] = clamp_round(l + 2.018f * u);
}

int draw_areas(Frame* frame, const InsertRecord& record, const std::vector<uint8_t>& buffer,
               std::vector<std::string>* warnings) {
    int drawn = 0;
    for (int i = 0; i < kInsertAreaCount; ++i) {
        const InsertArea& a = record.areas[i];
        if (a.enable == 0) continue;
        std::string why = misfit(i, a, buffer.size());
        if (!why.empty()) {
            warnings->push_back(why);
            continue;
        }
        // The table as colours once, rather than per pixel.
        uint8_t colours[256][3];
        uint8_t alphas[256];
        const uint8_t* clut = &buffer[a.clut_offset];
        for (int k = 0; k < 256; ++k) {
            const uint8_t* e = clut + 4 * k;  // Cr, Cb, Y, alpha
            // Entries are stored Cr, Cb, Y, so Y is the third byte and Cr the first.
            ycbcr_to_rgb(e[2], e[1], e[0], colours[k]);
            alphas[k] = e[3];
        }
        for (uint32_t row = 0; row < a.height; ++row) {
            uint64_t fy = uint64_t(a.start_y) + row;
            // Rows and columns only grow, so the first one past the frame's edge ends that loop;
            // the area is clipped, not skipped.
            if (fy >= frame->height) break;
            const uint8_t* src = &buffer[a.data_offset + size_t(row) * a.pitch];
            for (uint32_t col = 0; col < a.width; ++col) {
                uint64_t fx = uint64_t(a.start_x) + col;
                if (fx >= frame->width) break;
                uint8_t index = src[col];
                uint8_t* p = &frame->rgb[(size_t(fy) * frame->width + fx) * 3];
                // The pixel byte indexes the full 256-entry table, so any value is in range.
                for (int c = 0; c < 3; ++c) p[c] = blend(colours[index][c], p[c], alphas[index]);
            }
        }
        // An area counts as drawn once its bounds check passed, even if it lies wholly outside the
        // frame.
        ++drawn;
    }
    return drawn;
}
