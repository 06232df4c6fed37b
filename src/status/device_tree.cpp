// SPDX-License-Identifier: MIT

#include "status/device_tree.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace {

using File = std::unique_ptr<FILE, decltype(&fclose)>;

// Opens /proc/device-tree/<name>; prints the daemon's message when it cannot.
File open_property(const char* name) {
    char path[256];
    snprintf(path, sizeof path, "/proc/device-tree/%s", name);
    File f(platform_fopen(path, "r"), &fclose);
    if (!f) printf("****Open %s error\n", path);
    return f;
}

// A property's bytes, read whole (the first 255 of a longer one) and
// terminated, so that text can be scanned from them.
struct PropertyBytes {
    char bytes[256];
    size_t length;
};

PropertyBytes read_all(FILE* f) {
    PropertyBytes p;
    p.length = fread(p.bytes, 1, sizeof p.bytes - 1, f);
    p.bytes[p.length] = '\0';
    return p;
}

// A boot loader may publish a number as one or two big-endian 32-bit cells
// (`name = <0x5f5e0ff>`, 4 or 8 bytes) rather than as text. Such a property is
// told from text by its bytes: text starts with a printable character and
// holds nothing but printable characters before its terminating zeros.
bool holds_cells(const PropertyBytes& p) {
    if (p.length != 4 && p.length != 8) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(p.bytes);
    if (b[0] == 0) return true;
    size_t i = 0;
    while (i < p.length && b[i] != 0) {
        if (b[i] < 0x20 && b[i] != '\t' && b[i] != '\n' && b[i] != '\r') return true;
        if (b[i] >= 0x7f) return true;
        ++i;
    }
    for (; i < p.length; ++i)
        if (b[i] != 0) return true;
    return false;
}

uint64_t cells_value(const PropertyBytes& p) {
    uint64_t v = 0;
    for (size_t i = 0; i < p.length; ++i) v = (v << 8) | static_cast<unsigned char>(p.bytes[i]);
    return v;
}

}  // namespace

int device_tree_read_int(const char* name, int32_t* value) {
    File f = open_property(name);
    if (!f) return -1;
    const PropertyBytes p = read_all(f.get());
    if (holds_cells(p)) {
        // One cell is a signed 32-bit number (a zone of -5 is 0xfffffffb);
        // of two, the low cell is taken.
        *value = static_cast<int32_t>(static_cast<uint32_t>(cells_value(p)));
        return 0;
    }
    int number = 0;
    if (sscanf(p.bytes, "%d", &number) == 1) *value = number;
    return 0;
}

int device_tree_read_u64(const char* name, uint64_t* value, uint64_t max) {
    File f = open_property(name);
    if (!f) return -1;
    const PropertyBytes p = read_all(f.get());
    if (holds_cells(p)) {
        const uint64_t number = cells_value(p);
        if (number <= max) *value = number;
        return 0;
    }
    // Digits only: no sign, and a number that does not fit is no number.
    char digits[32];
    if (sscanf(p.bytes, " %31[0-9]", digits) != 1) return 0;
    uint64_t number = 0;
    for (const char* d = digits; *d != '\0'; ++d) {
        const uint64_t digit = static_cast<uint64_t>(*d - '0');
        if (digit > max || number > (max - digit) / 10) return 0;
        number = number * 10 + digit;
    }
    // Twenty digits or more that were cut by the width are too large anyway.
    if (strlen(digits) == sizeof digits - 1) return 0;
    *value = number;
    return 0;
}

int device_tree_read_word(const char* name, char* word, size_t size) {
    File f = open_property(name);
    if (!f) return -1;
    if (size == 0) return 0;
    // The width keeps the read inside the caller's field; the rest of a
    // longer word stays unread.
    char format[32];
    snprintf(format, sizeof format, "%%%zus", size - 1);
    // Read into scratch space first so that a property without a word leaves
    // the caller's text untouched.
    std::vector<char> scratch(size, '\0');
    if (fscanf(f.get(), format, scratch.data()) == 1) {
        snprintf(word, size, "%s", scratch.data());
    }
    return 0;
}
