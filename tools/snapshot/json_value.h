// SPDX-License-Identifier: MIT
//
// A small JSON reader for the lines of the driver's request log.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = kNull;
    bool boolean = false;
    bool integral = false;  // a number written without fraction or exponent
    int64_t integer = 0;    // its value when integral
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // Member `name` of an object, or null when absent or not an object.
    const JsonValue* find(const char* name) const;
};

// Parses one JSON text (surrounding white space allowed). Returns 0, or -1
// when the text is not exactly one well-formed value.
int json_parse(const std::string& text, JsonValue* out);

// Integer member `name` in [min, max]; false when absent or of another kind.
bool json_get_int(const JsonValue& object, const char* name, int64_t min, int64_t max, int64_t* value);
