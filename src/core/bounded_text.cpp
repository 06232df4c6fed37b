// SPDX-License-Identifier: MIT

#include "core/bounded_text.h"

#include <cstdarg>
#include <cstdio>

bool format_bounded(char* field, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = vsnprintf(field, size, format, args);
    va_end(args);
    return length >= 0 && static_cast<size_t>(length) < size;
}
