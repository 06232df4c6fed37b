// Writing texts and paths into the fixed-size fields of the settings record.
#pragma once

#include <cstddef>
#include <cstdio>

// Formats into `field`, never past its end. Returns false when the text had
// to be cut to fit.
template <size_t N, typename... Args>
bool format_field(char (&field)[N], const char* format, Args... args) {
    int length = snprintf(field, N, format, args...);
    return length >= 0 && static_cast<size_t>(length) < N;
}
