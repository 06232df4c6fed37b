// SPDX-License-Identifier: MIT

#include "push_value.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/pushed_keys.h"

namespace {

// Reads errno at once, so it must be called before any other call can change errno.
std::string failure(const std::string& what) { return what + ": " + strerror(errno); }

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure so the loop cannot spin forever; only EINTR is
        // retried.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string push_value(const std::string& folder, const char* key, const char* value) {
    const int k = find_pushed_key(key);
    if (k < 0) {
        std::string known;
        // The message lists every known key, comma-separated, in index order.
        for (int i = 0; i < kPushedKeyCount; ++i) known += std::string(i > 0 ? ", " : "") + pushed_key_name(i);
        return std::string("unknown key '") + key + "' (known keys: " + known + ")";
    }
    if (!pushed_value_good(k, value))
        return std::string("bad value for ") + key + ", expected " + pushed_value_expected(k);
    // The folder and those above it, as mkdir -p makes them.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // Makes each prefix in turn: the search starts at 1 to skip the leading slash, so
        // "/run/stampel/values" makes "/run", "/run/stampel", then the whole folder once find
        // returns npos; an existing folder (EEXIST) is fine.
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) < 0 && errno != EEXIST) return failure("cannot create folder " + part);
        if (slash == std::string::npos) break;
    }
    // The temporary name starts with a dot: the daemon takes no such name
    // for a value.
    std::string temporary = folder + "/." + key + ".XXXXXX";
    // mkostemp fills in the XXXXXX in place and creates the file exclusively with mode 0600, hence
    // the fchmod to 0644 below.
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) return failure("cannot write into " + folder);
    const bool written = fchmod(fd, 0644) == 0 && write_all(fd, std::string(value) + "\n");
    // The reason is built now, while errno still holds the failed call's code, before close can
    // change it.
    const std::string why = written ? "" : failure("cannot write " + temporary);
    // A close error is reported only when the write itself succeeded; after a failed write the
    // earlier reason is kept.
    if (close(fd) < 0 && written) {
        unlink(temporary.c_str());
        return failure("cannot write " + temporary);
    }
    if (!written) {
        unlink(temporary.c_str());
        return why;
    }
    const std::string target = folder + "/" + key;
    // The temporary file sits in the same folder as the target, so rename swaps the target in one
    // step; on failure the temporary is removed.
    if (rename(temporary.c_str(), target.c_str()) < 0) {
        const std::string renamed = failure("cannot rename into " + target);
        unlink(temporary.c_str());
        return renamed;
    }
    return "";
}
