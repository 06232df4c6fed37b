// SPDX-License-Identifier: MIT
//
// Small file helpers of the simulator.
#pragma once

#include <string>

// Creates every missing folder above `host_path` (like mkdir -p of its
// parent). Returns 0, or -1 with errno set.
int sim_make_parent_dirs(const std::string& host_path);

// Reads a whole file into `text`. Returns 0, or -1 with errno set.
int sim_read_whole_file(const std::string& host_path, std::string* text);
