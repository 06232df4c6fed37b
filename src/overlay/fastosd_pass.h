// Same-as-fast-OSD composition: the logo, two background boxes, four icons
// and five texts copied glyph by glyph from the pre-rendered glyph set, into
// one stream's data slot, laid out like the boot loader's own display.
#pragma once

#include <cstdint>

#include "control/settings.h"

// Stream s writes its areas into data slot s + 2.
constexpr int kFastOsdFirstDataSlot = 2;

// Composes stream `stream` (of width `stream_width`) into its data slot and
// fills its record in `overlay_inserts`. Returns 0, or -1 when the stream's
// data would exceed `stream_budget` (after the budget message).
int compose_fastosd_stream(int stream, uint32_t stream_width);

// Draws a plain background box (bitmap items 1 and 2) through area 0's colour
// table. Returns 0 with the area's size, -1 when the logo is not loaded yet,
// or kAreaOverBudget (nothing written) when the box does not fit in `room`.
int insert_bmp_ovlerylay_cpio_fill_bg(int stream, int area, uint8_t* destination, BmpItem* item,
                                      uint32_t* size, uint32_t room);

// Composes one text item from its glyph set into area `area`. Returns 0 with
// the area's size, -1 after its messages (nothing written), or
// kAreaOverBudget (nothing written) when the area does not fit in `room`.
int insert_string_ovlerylay_cpio_same_fastosd(int stream, int area, uint8_t* destination, TextItem* item,
                                              uint32_t stream_width, uint32_t* size, uint32_t room);

// Forgets which boxes were drawn into which stream (tests).
void reset_fastosd_boxes();
