// SPDX-License-Identifier: MIT
/* The public header compiled as C: the records must have the same layout as
 * the C++ side sees. */
#include <stddef.h>

#include "text2bitmap.h"

size_t text2bitmap_c_layout(int which) {
    switch (which) {
    case 0: return sizeof(FontAttribute);
    case 1: return sizeof(PixelValues);
    case 2: return sizeof(BitmapInfo);
    case 3: return sizeof(Text2BitmapVersion);
    case 4: return sizeof(StringMask);
    case 5: return offsetof(StringMask, spacing);
    case 6: return offsetof(FontAttribute, monochrome);
    default: return 0;
    }
}
