// SPDX-License-Identifier: MIT

#include "core/utf8.h"

bool next_utf8(const char** p, uint32_t* code) {
    const auto* s = reinterpret_cast<const unsigned char*>(*p);
    uint32_t c = *s;
    if (c == 0) return false;
    int more = 0;
    uint32_t least = 0;
    if (c < 0x80) {
        more = 0;
    } else if ((c & 0xE0) == 0xC0) {
        // Keeps the lead byte's payload bits; least is the smallest code that needs this many
        // bytes, so over-long forms fail below: C0 80 decodes to 0, which is under 0x80.
        more = 1, c &= 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        more = 2, c &= 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        more = 3, c &= 0x07, least = 0x10000;
    } else {
        // A continuation byte (10xxxxxx) or F8 to FF cannot start a character.
        return false;
    }
    ++s;
    for (int i = 0; i < more; ++i, ++s) {
        // A terminating zero fails this test, so the loop never reads past the end of the text.
        if ((*s & 0xC0) != 0x80) return false;
        c = (c << 6) | (*s & 0x3F);
    }
    // Lead bytes F5 to F7 and F4 90 and above decode past U+10FFFF and are refused here, as are
    // the surrogates.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    *code = c;
    *p = reinterpret_cast<const char*>(s);
    return true;
}

int utf8_length(const char* p) {
    const char* q = p;
    uint32_t code = 0;
    return next_utf8(&q, &code) ? static_cast<int>(q - p) : 0;
}

bool printable_utf8(const char* text) {
    uint32_t code = 0;
    while (*text != '\0') {
        if (!next_utf8(&text, &code)) return false;
        // Only C0 controls and DEL are refused; the C1 codes 0x80 to 0x9F pass.
        if (code < 0x20 || code == 0x7F) return false;
    }
    return true;
}

int utf8_to_wide(const char* text, wchar_t* wide, size_t capacity) {
    if (capacity == 0) return -1;
    size_t count = 0;
    uint32_t code = 0;
    // One slot always stays free for the terminator; a longer text is cut there and still returns
    // its count.
    while (*text != '\0' && count + 1 < capacity) {
        // Most texts are digits and letters: one byte, one character.
        if (static_cast<unsigned char>(*text) < 0x80) {
            wide[count++] = static_cast<wchar_t>(*text++);
            continue;
        }
        if (!next_utf8(&text, &code)) {
            // Terminated at the bad sequence, so wide keeps what was decoded before it.
            wide[count] = L'\0';
            return -1;
        }
        wide[count++] = static_cast<wchar_t>(code);
    }
    wide[count] = L'\0';
    return static_cast<int>(count);
}
