// SPDX-License-Identifier: MIT
//
// Releasing what the daemon loaded: bitmaps, glyph sets and the text library.
#pragma once

// Prints "stampel_cpio_free_resource", frees every loaded picture
// and glyph set, then stops the text-to-bitmap library.
void release_all_resources();
