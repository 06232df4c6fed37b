// SPDX-License-Identifier: MIT
//
// Resource files that were read and refused (a broken picture, a glyph set
// that does not hold together, a file too large). Such a file is not read
// again until it changes (its size, modification time or inode), so a broken
// file costs its messages once and no work on later passes; a file that
// cannot be opened at all is not remembered here and is tried every time.
#pragma once

// True when `path` was refused and has not changed since.
bool refused_and_unchanged(const char* path);

// Remembers that `path` was refused as it is now (nothing when it is gone).
void remember_refused(const char* path);

// Forgets every refusal, as at process start.
void refused_files_reset();
