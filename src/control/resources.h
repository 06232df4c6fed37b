// SPDX-License-Identifier: MIT
//
// Releasing what the daemon loaded: pictures (and what every area
// remembers), glyph sets, the font in force and the text library.
#pragma once

// Prints "stampel_cpio_free_resource", frees every loaded picture
// and glyph set, then stops the text-to-bitmap library.
void release_all_resources();

// The same without the line (a reset of the daemon's state in tests).
void release_resources_silently();
