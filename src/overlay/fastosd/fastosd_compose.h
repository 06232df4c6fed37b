// SPDX-License-Identifier: MIT
//
// Same-as-fast-OSD composition of one stream: the logo, two background boxes,
// four icons and five texts copied glyph by glyph from the pre-rendered glyph
// set, laid out like the boot loader's own display, into the stream's data
// slot and its overlay record.
#pragma once

#include <cstdint>

#include "core/stream_view.h"
#include "overlay/fastosd/glyph_sets.h"

// Stream s writes its areas into data slot s + 2.
constexpr int kFastOsdFirstDataSlot = 2;

// Composes the view of stream `stream` (of width `stream_width`, resolution
// `res_index`, its texts drawn from glyph set `set` in the colours of
// `look`) into its data slot: pictures 0 to 6 in areas 0 to 6, texts 0 to 4
// in areas 7 to 11. An area that fails is left out. The texts must be shown:
// a picture that would leave them too little of `stream_budget` is left out
// (with its line) and the stream is composed again without it. Returns 0
// when the record is complete, or -1 when the texts alone do not fit (after
// the budget message). A quiet `log_level` says a text moved onto the right
// edge once, not on every pass.
int compose_fastosd_stream(int stream, const StreamView& view, const FontResource& set, int res_index,
                           const TextLook& look, uint32_t stream_width, LogLevel log_level = LogLevel::kNormal);

// Forgets the room kept for each stream's texts, as at process start.
void fastosd_compose_reset();
