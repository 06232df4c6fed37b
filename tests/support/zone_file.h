// SPDX-License-Identifier: MIT
//
// Zone files for the tests that name a time zone.
#pragma once

#include <string>

// A TZif file of `version` ('\0', '2', '3', ...) with one zone type and,
// from version 2 on, `rule` as its POSIX string at the end.
std::string zone_file(char version, const std::string& rule);
