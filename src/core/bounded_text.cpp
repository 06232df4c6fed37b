// SPDX-License-Identifier: MIT

#include "core/bounded_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// vsnprintf returns the length the whole text needs, so a cut shows as a length of `size` or more.
// With size 4 and "12345" it returns 5: the field holds "123" and the result is false. A negative
// length (an encoding error) is false too.
bool format_bounded(char* field, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = vsnprintf(field, size, format, args);
    va_end(args);
    return length >= 0 && static_cast<size_t>(length) < size;
}

NumberText padded_decimal(long value, int width) {
    NumberText out{};
    // Enough for the 20 digits of a 64-bit magnitude; the digits are gathered lowest first and
    // written out in reverse below.
    char digits[24];
    int count = 0;
    // The magnitude as unsigned: the most negative long has no positive twin.
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int at = 0;
    if (value < 0) out.text[at++] = '-';
    const int sign = value < 0 ? 1 : 0;
    // The sign counts towards `width`, as with "%0*ld": -42 at width 5 gives count 2 and sign 1,
    // so two zeros are added, making "-0042". The second bound stops the padding while room is
    // left for every digit and the terminator, so a huge width cannot overrun the field.
    for (int pad = count + sign; pad < width && at < static_cast<int>(sizeof out.text) - 1 - count; ++pad) out.text[at++] = '0';
    while (count > 0) out.text[at++] = digits[--count];
    out.text[at] = '\0';
    return out;
}

bool join_bounded(char* field, size_t size, std::initializer_list<const char*> parts) {
    // A zero-size field has no room even for the terminator, so nothing is written.
    if (size == 0) return false;
    size_t at = 0;
    bool whole = true;
    for (const char* part : parts) {
        const size_t length = strlen(part);
        // Once the field is full, room is 0, so each later part copies nothing and only marks the
        // text as cut. With size 4 and parts "ab", "cd": "ab" fits, only "c" of "cd" does, giving
        // "abc" and false.
        const size_t room = size - 1 - at;
        const size_t take = length < room ? length : room;
        memcpy(field + at, part, take);
        at += take;
        if (take < length) whole = false;
    }
    field[at] = '\0';
    return whole;
}
