// SPDX-License-Identifier: MIT
//
// The two plain background boxes of the same-as-fast-OSD mode (picture slots
// 1 and 2): blocks of the key colour drawn through area 0's colour table,
// which shows the key colour as opaque black.
#pragma once

#include <cstdint>

#include "core/stream_view.h"

// Draws box `box` (its size in `w` x `h`, its place in `x`, `y`) into area
// `area` of stream `stream` at `destination`, once per stream, place and
// size; later calls only report the size. Returns 0 with the area's size in
// `*size`, -1 after its message when the stream shows no logo yet (the box
// uses its colour table), or kAreaLeftOut (nothing written, `*size` set;
// overlay/pictures/left_out.h says so) when the box does not fit in `room`.
int insert_bmp_ovlerylay_cpio_fill_bg(int stream, int area, uint8_t* destination, const PictureView& box,
                                      uint32_t* size, uint32_t room);
