// SPDX-License-Identifier: MIT

#include "core/shown_bytes.h"

#include <cstring>

const char* show_bytes(const char* bytes, size_t length, char* out, size_t size) {
    // With no room even for the terminator nothing is written, not even a zero, and `out` comes
    // back as it was.
    if (size == 0) return out;
    static const char kHex[] = "0123456789abcdef";
    size_t at = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        char form[4];
        size_t form_length = 0;
        if (c == '\\') {
            form[form_length++] = '\\';
            form[form_length++] = '\\';
        } else if (c >= 0x20 && c < 0x7f) {
            form[form_length++] = static_cast<char>(c);
        } else {
            form[form_length++] = '\\';
            form[form_length++] = 'x';
            form[form_length++] = kHex[c >> 4];
            form[form_length++] = kHex[c & 0xf];
        }
        // The test keeps one byte for the terminator and never cuts a byte's form in half: with
        // size 5 and the input "ab" then byte 0x01, "ab" fills 2 bytes, the 4-byte \x01 would
        // reach 6, and the result is "ab".
        if (at + form_length >= size) break;
        memcpy(out + at, form, form_length);
        at += form_length;
    }
    out[at] = '\0';
    return out;
}

const char* show_text(const char* text, char* out, size_t size) { return show_bytes(text, strlen(text), out, size); }
