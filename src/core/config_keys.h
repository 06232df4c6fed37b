// SPDX-License-Identifier: MIT
//
// The keys of the configuration file, one row each: its name, how its value
// is read into the configuration and how the value in force is written back
// as the file would hold it. The reader (core/config_file.h) and the writer
// of the configuration in force both go through this table only, so a new
// key is one new row.
#pragma once

#include <cstddef>

#include "core/stamp_config.h"

struct ConfigKey {
    char name[40];
    // The item or resolution the key sets, where a row stands for one of
    // several (show_*, pixel_size_*); 0 otherwise.
    int index;
    // What a good value is, for the line about a bad one ("24h or 12h").
    char expected[96];
    // Takes `value` into `config`. Returns false, leaving `config` as it
    // was, for a value the key does not take.
    bool (*read)(const ConfigKey& key, const char* value, StampConfig* config);
    // Writes the value in force into `out` (of `size` bytes) as the file
    // would hold it. Returns false when the key holds no value (a camera name
    // that was never set): the daemon's own behaviour stands.
    bool (*write)(const ConfigKey& key, const StampConfig& config, char* out, size_t size);
    // What the daemon does when the key holds no value.
    const char* unset;
};

// Every key, in the order the writer lists them.
struct ConfigKeyTable {
    const ConfigKey* rows;
    int count;
};
const ConfigKeyTable& config_keys();

// The row of `name`, or null for a name that is no key.
const ConfigKey* find_config_key(const char* name);
