// Bitmap overlay areas: a loaded BMP item drawn into one area of one stream,
// with its colour table, its pixel block in the stream's data slot and its
// entry in the stream's overlay record.
#pragma once

#include <cstdint>

#include "core/settings.h"

// Returned by bitmap_clut_offset for an area that has no colour table slot.
constexpr uint32_t kNoClutSlot = 0xFFFFFFFFu;

// Offset in the overlay buffer of the colour table of the bitmap in `area`:
// 0 for area 0, (area - 2) x 1024 for areas 3 to 11, except area 8, whose
// slot would be the shared text table's (6144): it takes 8192, a slot no
// other area uses, so a bitmap there never recolours the texts. Areas 1 and 2
// (whose rule would point past the colour-table region) and numbers outside
// 0 to 11 get kNoClutSlot.
uint32_t bitmap_clut_offset(int area);

// Puts `item` into area `area` of stream `stream`, its pixel block at
// `destination` (the caller's running position in the stream's data slot),
// and reports the block's size in `*size`.
//
// The item's BMP is loaded once per process (on its first use); each stream
// gets the picture drawn into its own slot, with the area's colour table and
// the area entry of its record, the first time it composes the area, and
// again whenever `destination` moved since. Later calls for the same stream
// and place write nothing and only report the size.
//
// `room` is what is left of the stream's budget in this pass. An area larger
// than that is not written at all: `*size` receives its size and the result
// is kAreaOverBudget (overlay/area_result.h), for the caller's message.
// Returns 0 on success and -1 on a load failure (after the loader's message
// and "----->insert_bmp_ovlerylay_cpio:691 Read <path> error"), with `*size`
// not set. Any failure for a stream that showed the area before switches the
// area off in that stream's record.
int insert_bmp_ovlerylay_cpio(int stream, int area, uint8_t* destination, BmpItem* item,
                              uint32_t* size, uint32_t room);

// Frees the item's pixel rows, clears `data_size` and `loaded`, and forgets
// every stream's drawing of the item, so that a later load draws it afresh.
void release_bitmap_item(BmpItem* item);
