// SPDX-License-Identifier: MIT
//
// Writing a pushed value the one safe way: the value and its newline into a
// temporary file of the values folder, then renamed over the value's file,
// so that the daemon reads either the old file or the new one, whole.
#pragma once

#include <string>

// Checks `key` and `value` as the daemon would and writes the value into
// the host folder `folder` (absolute), making it and the folders above it
// when they are missing. Returns "" on success, else why it was not written
// (nothing was changed then).
std::string push_value(const std::string& folder, const char* key, const char* value);
