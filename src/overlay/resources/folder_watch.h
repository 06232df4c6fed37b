// SPDX-License-Identifier: MIT
//
// Tells the pass whether a resource file in use may have changed, and which,
// without looking at every file on every pass. Each time a file's stamp is
// taken, its folder and the folders above it (up to the camera's root) are
// watched with inotify first, and the name in each folder that leads to the
// file is noted; a pass then only reads the watch's queue. An event that
// names a stamped file opens the gate for that file alone: only its stamp is
// taken again. An event about any other name (a log written into a watched
// folder) costs the look at its name and nothing more. An event that names a
// folder on the way to a file, a watched folder gone, lost events, a watch
// that could not be set or a different root open the gate for every file:
// that pass looks at every stamp, and the watches start afresh from the
// stamps it takes. A change made between a watch and its stamp is seen by
// the stamp, one made after it by the watch.
#pragma once

// Watches the folders of `host_path` (a file about to be stamped) and above.
void watch_folders_of(const char* host_path);

// Whether the files whose folders are watched may have changed since the
// last call. When it returns true, the caller takes again the stamp of every
// file for which watched_file_may_have_changed says so (when every file is
// in doubt the watches were dropped, and those stamps set them anew).
bool watched_files_may_have_changed();

// After a call above that returned true: whether the file at `host_path`
// (or the camera file `path`) is among those that may have changed.
bool watched_file_may_have_changed(const char* host_path);
bool watched_camera_file_may_have_changed(const char* path);

// The watch's descriptor, which polls readable when something happened in a
// watched folder (-1 without one). It changes when the watches start afresh.
int folder_watch_fd();

// Takes the events queued now (they are kept for the next pass's look).
// Returns whether any of them concerns a stamped file.
bool folder_watch_has_news();

// Drops the watches and their descriptor; the next call above returns true.
void folder_watch_reset();
