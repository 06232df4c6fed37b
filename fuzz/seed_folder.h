// SPDX-License-Identifier: MIT
//
// What every seed-corpus maker shares: its one argument, the folder to fill,
// a list of named seeds, and writing them into it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The folder named on the command line; null after the usage line when the
// program was not given exactly one.
inline const char* seed_folder(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
        return nullptr;
    }
    return argv[1];
}

// Writes `bytes` as FOLDER/NAME. False after a message when it cannot.
inline bool save_seed(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        perror(path.c_str());
        return false;
    }
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// One seed: the file name and what the fuzz target reads from it.
template <typename Input>
struct Seed {
    const char* name;
    Input in;
};

// The seed named `name`, to adjust after the list is written. A name that is
// not in the list is a mistake in the maker: it stops with a message.
template <typename Input, size_t N>
Input& seed_named(Seed<Input> (&seeds)[N], const char* name) {
    for (Seed<Input>& s : seeds) {
        if (strcmp(s.name, name) == 0) return s.in;
    }
    fprintf(stderr, "no seed %s\n", name);
    exit(1);
}

// Writes every seed as FOLDER/NAME, its bytes made by `bytes_of(input)`.
// False after a message at the first that cannot be written.
template <typename Input, size_t N, typename BytesOf>
bool save_seeds(const std::string& folder, const Seed<Input> (&seeds)[N], BytesOf bytes_of) {
    for (const Seed<Input>& s : seeds) {
        if (!save_seed(folder, s.name, bytes_of(s.in))) return false;
    }
    return true;
}
