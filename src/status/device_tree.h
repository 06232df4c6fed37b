// SPDX-License-Identifier: MIT
//
// Reading the properties that the boot loader publishes under
// "/proc/device-tree/": as text, or, for a number, as one or two big-endian
// 32-bit cells (4 or 8 bytes that are no text). Every property is read the same way: opened with mode
// "r", one value read, closed. A property that cannot be opened is reported
// with "****Open %s error\n" and the caller goes on with its fallback.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads one decimal number from /proc/device-tree/<name> into *value.
// Returns 0 when the property opened (even if it held no number: *value is
// then left as it was) and -1 when it could not be opened (message printed).
int device_tree_read_int(const char* name, int32_t* value);

// Reads one unsigned decimal number of up to 64 bits (leading blanks
// allowed, then digits) from /proc/device-tree/<name> into *value. A property
// that holds no such number, or one larger than `max`, leaves *value as it
// was. Returns 0 when the property opened and -1 when it could not be opened
// (message printed).
int device_tree_read_u64(const char* name, uint64_t* value, uint64_t max);

// Reads the first whitespace-delimited word of /proc/device-tree/<name> into
// word (capacity size, so at most size - 1 characters; a longer word is cut).
// Returns 0 when the property opened (a property without a word leaves word
// as it was) and -1 when it could not be opened (message printed).
int device_tree_read_word(const char* name, char* word, size_t size);
