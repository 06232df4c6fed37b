// SPDX-License-Identifier: MIT
//
// Writing a small file that others read while the daemon runs (the record
// under /run that the clock was taken over): a reader sees the old content
// or the new one, never half of either, and nothing already at the path (a
// symbolic link left by someone else) is followed.
#pragma once

#include <cstddef>

// Writes `size` bytes of `data` into a new file beside `host_path` (the
// same name with ".new" and the process id added), opened with O_EXCL and
// O_NOFOLLOW, and renames it over `host_path`. A link at `host_path` is
// replaced, never written through. Returns 0, or -1 with errno set; on
// failure the new file is removed and `host_path` is as it was.
int replace_file_at(const char* host_path, const void* data, size_t size);

// Reads the first line of the boot id file `host_path` into `out` (`size`
// bytes, terminated, without the line end). Returns 0, or -1 with errno set
// (EINVAL for an empty file or an id that does not fit).
int read_boot_id(const char* host_path, char* out, size_t size);
