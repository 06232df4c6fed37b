// SPDX-License-Identifier: MIT

#include "platform/sim/sim_fs.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

int sim_make_parent_dirs(const std::string& host_path) {
    size_t slash = host_path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return 0;
    std::string dir = host_path.substr(0, slash);
    // Walks the folder path and creates each prefix that ends just before a slash, then the whole
    // folder; starting at 1 skips the leading root slash. For "/r/a/b/f.txt" it creates "/r",
    // "/r/a", then "/r/a/b".
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        // A folder that already exists is no error, so calling this twice, or on a tree that is
        // already there, returns 0.
        if (mkdir(part.c_str(), 0755) < 0 && errno != EEXIST) return -1;
    }
    return 0;
}

int sim_read_whole_file(const std::string& host_path, std::string* text) {
    std::unique_ptr<FILE, decltype(&fclose)> f(fopen(host_path.c_str(), "rb"), &fclose);
    if (!f) return -1;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
    // fread stops at both end of file and error; ferror tells them apart, and on failure `text` is
    // left as it was.
    if (ferror(f.get())) {
        errno = EIO;
        return -1;
    }
    *text = out;
    return 0;
}
