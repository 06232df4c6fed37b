// SPDX-License-Identifier: MIT
//
// The last look at a stream's overlay record before the driver gets it. The
// driver reads every enabled area's rows straight out of the shared buffer,
// so an area whose numbers do not hold together would make it read past the
// area's rows, another stream's slot or the buffer itself.
#pragma once

#include <cstdint>

#include "platform/driver_records.h"

// Where a stream's areas may lie: its data slot [slot_start, slot_end) of a
// buffer of `buffer_size` bytes whose first 16 KiB hold the colour tables.
struct SlotBounds {
    uint32_t slot_start;
    uint32_t slot_end;
    uint32_t buffer_size;
};

// The picture size of a stream as the driver reports it.
struct FrameSize {
    uint32_t width;
    uint32_t height;
};

// The first rule that area `area` of `record` breaks, described for a person
// ("width 36 is larger than the pitch 32"), or null when it breaks none or is
// not enabled. The rules: width at most the pitch, pitch a multiple of 32,
// height a multiple of 4, total size pitch x height, start a multiple of 4,
// rows starting on a multiple of 32 bytes, inside the slot and the buffer,
// colour table inside its region, and no overlap with an enabled area before
// it. An empty area (no pixels at all) breaks none: an empty text keeps an
// entry of size 0, which is switched off in the record the driver gets.
const char* overlay_area_fault(const OverlayInsert& record, int area, const SlotBounds& bounds, char* why,
                               int why_size);

// Switches off every enabled area of stream `stream`'s record that breaks a
// rule, with one line naming the stream, the area and the rule; a cause is
// said once until the area keeps the rule again. `first_data_slot` is the
// mode's slot offset (the stream's data slot is stream + first_data_slot).
// Returns the number of areas switched off.
int check_overlay_insert(int stream, int first_data_slot);

// Cuts a record to a frame, as the driver gets it: an area that passes the
// frame's right or bottom edge loses the columns or rows past it (its pitch,
// and so where its rows lie, stays), and an area that is left with no pixels,
// or had none (an empty text), is switched off. A driver that checks areas
// against the frame would otherwise refuse the whole record. Areas inside the
// frame are left as they are.
void clip_to_frame(OverlayInsert* record, FrameSize frame);

// Checks stream `stream`'s record as above and sends it to the driver, cut
// to `frame`: a pass submits nothing the driver cannot trust. The record kept
// for the next pass stays uncut, so that what a pass remembers of its areas
// still matches it. Returns 0, or -1 after
// perror("IAV_IOC_SET_OVERLAY_INSERT") when the driver refuses it.
// A record that is byte for byte the one the stream last sent, to the same
// slot and frame, after a check that switched nothing off, is sent as that
// check left it without being checked again.
int submit_checked_overlay_insert(int stream, int first_data_slot, FrameSize frame);

// Forgets the records last checked, as at process start.
void record_check_reset();
