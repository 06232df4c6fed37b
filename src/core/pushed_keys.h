// SPDX-License-Identifier: MIT
//
// The values that other programs on the camera push into the stamp, one
// small file each in the values folder (core/stamp_config.h): their names
// and what a good value is. The daemon's reader and the stampel-set tool
// both check a value here, so that the tool never writes one the daemon
// would refuse.
#pragma once

#include <cstddef>

enum PushedKey : int {
    kPushedCameraName,   // replaces the camera id
    kPushedFahrenheit,   // replaces the sensor's reading in degrees Fahrenheit
    kPushedCelsius,      // replaces the sensor's reading in degrees Celsius
    kPushedBattery,      // the battery picture's number
    kPushedLine1,        // replace the configured text lines 1 to 4
    kPushedLine2,
    kPushedLine3,
    kPushedLine4,
    kPushedKeyCount
};

// A value file holds the value and one newline, and at most this many bytes
// in all; a longer one is refused unread.
constexpr size_t kMaxPushedFileBytes = 256;

// The file name of `key`.
const char* pushed_key_name(int key);

// The key named `name`, or -1.
int find_pushed_key(const char* name);

// Whether `value` (without its newline) is one `key` takes.
bool pushed_value_good(int key, const char* value);

// What a good value of `key` is, for the line about a bad one.
const char* pushed_value_expected(int key);
