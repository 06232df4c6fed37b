// SPDX-License-Identifier: MIT
//
// Writing texts and paths into the fixed-size fields of the settings record.
#pragma once

#include <cstddef>
#include <initializer_list>

// Formats into `field` of `size` bytes, never past its end. Returns false
// when the text had to be cut to fit.
bool format_bounded(char* field, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The same for a field whose size the compiler knows.
template <size_t N, typename... Args>
bool format_field(char (&field)[N], const char* format, Args... args) {
    return format_bounded(field, N, format, args...);
}

// A number written as "%0*ld" would write it, `width` its least number of
// characters (a minus sign included), without a format to parse.
struct NumberText {
    char text[24];
};
NumberText padded_decimal(long value, int width = 1);

// Joins `parts` into `field` of `size` bytes, cut to fit exactly as
// format_bounded would cut "%s%s..." of the same parts. The paths and texts
// that a pass writes are made this way: a few copies instead of a format
// parsed on every pass. Returns false when the text had to be cut.
bool join_bounded(char* field, size_t size, std::initializer_list<const char*> parts);

template <size_t N>
bool join_field(char (&field)[N], std::initializer_list<const char*> parts) {
    return join_bounded(field, N, parts);
}
