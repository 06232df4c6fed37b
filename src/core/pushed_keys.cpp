// SPDX-License-Identifier: MIT

#include "core/pushed_keys.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/utf8.h"

namespace {

// Only the numeric keys use `low` and `high`; the text keys carry 0, 0 and are checked by length
// and UTF-8 in pushed_value_good instead.
struct PushedKeyRow {
    const char* name;
    const char* expected;
    long low, high;  // for a number
};

// Indexed by PushedKey, so the rows must stay in the enum's order: pushed_key_name,
// find_pushed_key and pushed_value_good all take a row's place as its key.
const PushedKeyRow kRows[kPushedKeyCount] = {
    {"camera_name", "1 to 254 bytes of printable UTF-8", 0, 0},
    {"temperature_f", "a whole number from -999 to 9999", -999, 9999},
    {"temperature_c", "a whole number from -999 to 9999", -999, 9999},
    {"battery", "a whole number from 0 to 99", 0, 99},
    {"line1", "1 to 254 bytes of printable UTF-8", 0, 0},
    {"line2", "1 to 254 bytes of printable UTF-8", 0, 0},
    {"line3", "1 to 254 bytes of printable UTF-8", 0, 0},
    {"line4", "1 to 254 bytes of printable UTF-8", 0, 0},
};

// Digits with an optional minus sign, as the sensor's own readings are
// written: no plus sign, no blanks, no leading zeros but a lone 0.
bool whole_number(const char* value, long low, long high) {
    // At most four digits after an optional minus, so "-999" and "9999" fit and strtol cannot
    // overflow. A leading zero is refused unless it is a lone unsigned 0: "05" gives length 2, and
    // "-0" gives digits != value, so both are false.
    const char* digits = value[0] == '-' ? value + 1 : value;
    const size_t length = strlen(digits);
    if (length == 0 || length > 4 || strspn(digits, "0123456789") != length) return false;
    if (digits[0] == '0' && (length > 1 || digits != value)) return false;
    const long n = strtol(value, nullptr, 10);
    return n >= low && n <= high;
}

}  // namespace

// `key` is not checked: it must lie from 0 to kPushedKeyCount - 1.
const char* pushed_key_name(int key) { return kRows[key].name; }

// A linear search over the eight rows; `name` must not be null, since strcmp reads it.
int find_pushed_key(const char* name) {
    for (int key = 0; key < kPushedKeyCount; ++key)
        if (strcmp(kRows[key].name, name) == 0) return key;
    return -1;
}

bool pushed_value_good(int key, const char* value) {
    if (key == kPushedCameraName || (key >= kPushedLine1 && key <= kPushedLine4)) {
        const size_t length = strlen(value);
        // With kMaxPushedFileBytes at 256, length must be below 255, so 1 to 254 bytes, as the
        // row's expected text says.
        return length > 0 && length < kMaxPushedFileBytes - 1 && printable_utf8(value);
    }
    return whole_number(value, kRows[key].low, kRows[key].high);
}

const char* pushed_value_expected(int key) { return kRows[key].expected; }
