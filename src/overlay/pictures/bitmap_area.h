// SPDX-License-Identifier: MIT
//
// Bitmap overlay areas: a loaded BMP item drawn into one area of one stream,
// with its colour table, its pixel block in the stream's data slot and its
// entry in the stream's overlay record.
#pragma once

#include <cstdint>

#include "core/stream_view.h"

// Puts the picture that `item`'s path names into area `area` of stream
// `stream`, its pixel block at `destination` (the caller's running position in
// the stream's data slot), and reports the block's size in `*size`.
//
// A path's picture is loaded once and shared by the streams that show it
// (overlay/image_store.h). Each stream gets it drawn into its own slot, with
// the area's colour table (overlay/clut_slots.h) and the area entry of its
// record, the first time it composes the area, and again whenever the path or
// `destination` changed since. Later calls for the same path and place write
// nothing and only report the size.
//
// `room` is what the stream's budget has left for this picture. A picture
// larger than that is not written at all: it is left out of the stream, with
// one line naming the file and the sizes (said again only for another picture
// or size), and the result is kAreaLeftOut with its size in `*size`; while
// its file and the room stay the same it is not read again.
// Returns 0 on success and -1 on a load failure (after the loader's message
// and "----->insert_bmp_ovlerylay_cpio:691 Read <path> error"), with `*size`
// not set; kAreaRefusedBefore, silently, for a file that was refused before
// and has not changed since. Any failure for a stream that showed the area
// before switches the area off in that stream's record; the picture it showed
// is released once no stream shows it. A picture whose file changed since it
// was read (overlay/image_store.h) is read and drawn again.
int insert_bmp_ovlerylay_cpio(int stream, int area, uint8_t* destination, const PictureView& item, uint32_t* size,
                              uint32_t room);

// Forgets what every area remembers and releases every picture (the daemon's
// end; tests).
void release_all_bitmaps();
