// SPDX-License-Identifier: MIT
//
// Results shared by every area composer (bitmaps, boxes, texts).
#pragma once

// The area was not written because it does not fit in the room left in the
// stream's data slot; its size has been reported so that the caller can name
// the total it would have reached.
constexpr int kAreaOverBudget = -2;

// The area's picture was read and refused on an earlier pass and has not
// changed since: the area is left out again, without repeating the messages.
constexpr int kAreaRefusedBefore = -3;

// The area's picture or box does not fit in what the stream's budget has left
// for it: it is left out of this stream (one line says so, once per cause)
// and everything else is still shown.
constexpr int kAreaLeftOut = -4;
