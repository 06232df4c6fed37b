// SPDX-License-Identifier: MIT
//
// Bytes that came from outside (a configuration file, a path) as a message
// may show them: printable ASCII as it is, every other byte as \xNN. A log
// line can then carry no terminal escape, no binary byte and no invisible
// character that would make two different keys look the same.
#pragma once

#include <cstddef>

// Room for `length` bytes shown, the terminator included.
constexpr size_t shown_bytes_size(size_t length) { return 4 * length + 1; }

// Writes `length` bytes of `bytes` into `out` of `size` bytes: 0x20 to 0x7e
// as they are (a backslash doubled), any other byte as \xNN. Cut at a whole
// byte's form when `out` is too small. Returns `out`.
const char* show_bytes(const char* bytes, size_t length, char* out, size_t size);

// The same for a terminated text.
const char* show_text(const char* text, char* out, size_t size);
