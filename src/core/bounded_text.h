// SPDX-License-Identifier: MIT
//
// Writing texts and paths into the fixed-size fields of the settings record.
#pragma once

#include <cstddef>

// Formats into `field` of `size` bytes, never past its end. Returns false
// when the text had to be cut to fit.
bool format_bounded(char* field, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The same for a field whose size the compiler knows.
template <size_t N, typename... Args>
bool format_field(char (&field)[N], const char* format, Args... args) {
    return format_bounded(field, N, format, args...);
}
