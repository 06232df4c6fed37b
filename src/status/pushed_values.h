// SPDX-License-Identifier: MIT
//
// Values that other programs on the camera push: a camera name, the two
// temperatures, the battery's number (core/pushed_keys.h), one small file
// each in the values folder. A program writes a value by renaming a whole
// file into place (stampel-set does). The folder is watched with inotify,
// never polled: the main loop waits on the watch's descriptor and takes
// the events when they come, reading only the files they name, so a pass
// only copies what was read and a pass without values does nothing more.
//
// A value is read whole or not at all: a file that is no regular file (a
// folder, a FIFO, a link), holds more than kMaxPushedFileBytes, does not
// end with its one newline (half-written) or holds a value its key does not
// take is refused with one line, and the last good value stays. A file
// removed withdraws its value: the stamp's own shows again.
//
// The descriptor is made once, at start, and kept: a folder that is not
// there yet is waited for through a watch on the nearest folder above it
// that is, and a reload that moves the folder only moves the watches.
#pragma once

#include "core/stamp_config.h"
#include "core/stream_view.h"

// Makes the watch's descriptor and watches `folder` (a camera path), then
// reads the values already there. Returns 0, or -1 after one line when no
// descriptor could be made (no value is then ever shown).
int pushed_values_start(const char* folder);

// Watches `folder` instead (a reload moved it): the values of the old one
// are withdrawn and those of the new one read.
void pushed_values_follow(const char* folder);

// The descriptor that polls readable when something happened (-1 before
// the start or after it failed). It never changes.
int pushed_values_fd();

// Takes the events queued now and reads the files they name.
void pushed_values_take_news();

// Puts the values in force into `status`, in place of the stamp's own
// readings: a camera name, the temperature texts, the battery's number.
// With `config.values_stale_after` set, a value taken longer ago than that
// shows as "--" (the battery's number falls back to the boot loader's).
void apply_pushed_values(const StampConfig& config, ShownStatus* status);

// Closes the descriptor and forgets every value, as at process start.
void pushed_values_reset();
