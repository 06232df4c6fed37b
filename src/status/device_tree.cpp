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

}  // namespace

int device_tree_read_int(const char* name, int32_t* value) {
    File f = open_property(name);
    if (!f) return -1;
    int number = 0;
    if (fscanf(f.get(), "%d", &number) == 1) *value = number;
    return 0;
}

int device_tree_read_u64(const char* name, uint64_t* value, uint64_t max) {
    File f = open_property(name);
    if (!f) return -1;
    // Digits only: no sign, and a number that does not fit is no number.
    char digits[32];
    if (fscanf(f.get(), " %31[0-9]", digits) != 1) return 0;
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
