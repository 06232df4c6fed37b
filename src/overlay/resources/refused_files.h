// SPDX-License-Identifier: MIT
//
// Resource files that were read and refused (a broken picture, a glyph set
// that does not hold together, a file too large, a font the text library
// cannot open). Such a file is not read again until it changes (its size,
// modification time or inode), so a broken file costs its messages once and
// no work on later passes. A picture or glyph file that cannot be opened at
// all is not remembered here and is tried every time; a missing font is, and
// is tried again once it appears.
#pragma once

// True when `path` was refused and has not changed since.
bool refused_and_unchanged(const char* path);

// Remembers that `path` was refused as it is now; a path with no file there
// only when `missing_too`.
void remember_refused(const char* path, bool missing_too = false);

// `path` was read and taken: a refusal of it is over, and the same fault
// coming back (the file missing again) is said again.
void forget_refused(const char* path);

// Forgets every refusal, as at process start.
void refused_files_reset();
