// SPDX-License-Identifier: MIT
//
// Tells the pass whether a resource file in use may have changed, without
// looking at every file on every pass. Each time a file's stamp is taken, its
// folder and the folders above it (up to the camera's root) are watched with
// inotify first; a pass then only reads the watch's queue. Any event, a
// watch that could not be set, or a different root opens the gate: that pass
// looks at every stamp as before, and the watches start afresh from the
// stamps it takes. A change made between a watch and its stamp is seen by
// the stamp, one made after it by the watch.
#pragma once

// Watches the folders of `host_path` (a file about to be stamped) and above.
void watch_folders_of(const char* host_path);

// Whether the files whose folders are watched may have changed since the last
// call that returned true. When it returns true the watches are dropped: the
// caller takes every stamp again, which sets them anew.
bool watched_files_may_have_changed();

// Drops the watches and their descriptor; the next call above returns true.
void folder_watch_reset();
