// SPDX-License-Identifier: MIT
//
// The one reader of UTF-8 in the daemon. Every text it draws (a camera name
// from the configuration file, a camera id, the readings' units) is taken as
// UTF-8 whatever the locale the daemon was started in: well-formed only, no
// over-long forms, no surrogates, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the character that starts at `*p` into `*code` and moves `*p` past
// it. Returns false, leaving both, at the terminating zero or at a byte
// sequence that is no well-formed character.
bool next_utf8(const char** p, uint32_t* code);

// The number of bytes of the well-formed character that starts at `p`
// (1 to 4), or 0 at the terminating zero or a malformed sequence.
int utf8_length(const char* p);

// Whether `text` is well-formed UTF-8 without control characters.
bool printable_utf8(const char* text);

// Decodes `text` into at most `capacity` - 1 characters of `wide`, which is
// terminated. Returns the number of characters, or -1 for a text that is no
// well-formed UTF-8 (up to where it was cut).
int utf8_to_wide(const char* text, wchar_t* wide, size_t capacity);
