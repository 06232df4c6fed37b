// SPDX-License-Identifier: MIT
//
// Writing texts and paths into fixed-size fields, never past their end.
#pragma once

#include <cstddef>
#include <cstring>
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

// Copies `text` into `field`, cut to fit as "%s" would be: a bound and a
// block copy, for the texts a pass copies on every stream.
template <size_t N>
void copy_field(char (&field)[N], const char* text) {
    static_assert(N > 0, "a field holds at least its terminator");
    const size_t length = strnlen(text, N - 1);
    memcpy(field, text, length);
    field[length] = '\0';
}
