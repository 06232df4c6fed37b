// SPDX-License-Identifier: MIT
//
// FreeType-mode composition of one stream: the five texts rendered at run
// time from a TrueType font and pictures 0 to 4, into the stream's data slot
// and its overlay record.
#pragma once

#include "core/stream_view.h"
#include "overlay/freetype/string_area.h"

// Stream s writes its areas into data slot s + 5.
constexpr int kFreeTypeFirstDataSlot = 5;

// Composes the view of stream `stream`: texts 0 to 4 from `font` in areas 0
// to 4, in the colours of `look`, and pictures 0 to 4 in areas 5 to 9, one
// after the other. An area that fails is left out, and so is a picture that
// does not fit in what the texts left of `stream_budget` (with its line).
// Returns 0 when the record is complete, or -1 when the texts alone do not
// fit (after the budget message).
int compose_freetype_stream(int stream, const StreamView& view, const FreeTypeFont& font, const TextLook& look);
