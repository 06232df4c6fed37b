// SPDX-License-Identifier: MIT
//
// What every seed-corpus maker shares: its one argument, the folder to fill,
// and writing one seed file into it.
#pragma once

#include <cstdio>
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
