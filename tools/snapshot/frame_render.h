// SPDX-License-Identifier: MIT
//
// Drawing what a stream shows: a grey test frame with the enabled areas of an
// overlay record blended over it through their colour tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "request_log_line.h"

// The test frame: squares of kCheckerSize pixels, kGreyEven at the top-left
// square and every square diagonal to it, kGreyOdd in the others.
constexpr uint32_t kCheckerSize = 16;
constexpr uint8_t kGreyEven = 128;
constexpr uint8_t kGreyOdd = 160;

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct Frame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

void draw_test_frame(Frame* frame, uint32_t width, uint32_t height);

// Converts one colour table entry's Y, Cb, Cr (BT.601, studio range) to RGB.
void ycbcr_to_rgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t rgb[3]);

// Blends every enabled area of `record` into the frame, areas 0 to 11 in
// turn, each clipped to the frame. An area whose colour table or pixel rows
// reach past the end of `buffer` is skipped and a warning added. Returns the
// number of areas drawn.
int draw_areas(Frame* frame, const InsertRecord& record, const std::vector<uint8_t>& buffer,
               std::vector<std::string>* warnings);
