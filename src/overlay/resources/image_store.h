// SPDX-License-Identifier: MIT
//
// The pictures of the resource tree in memory: one per path, shared by every
// stream and area that shows that path, loaded when a stream first needs it
// and released when no stream shows it any more.
#pragma once

#include "overlay/resources/bmp_loader.h"
#include "overlay/resources/file_stamp.h"

// One loaded picture and how many stream areas show it.
struct StoredImage {
    char path[256];
    BmpImage image;
    int users;
    FileStamp stamp;  // the file as it was when it was read
    bool stale;       // the file has changed since: areas showing it draw it again
};

// The picture of `path`, loaded now when no area shows it yet, with one more
// user counted. Returns null after the loader's messages when it cannot be
// loaded; the next call tries again, except for a file that was read and
// refused: that one is not read again until it changes, and later calls
// return null at once, silently, with `*refused_before` set.
StoredImage* acquire_image(const char* path, bool* refused_before);

// Marks every picture whose file changed (or went away) since it was read as
// stale: no new user gets it, and the areas that show it read the file again
// on their next pass. One look at each stored file; called once per pass.
void check_stored_images();

// One user fewer; the picture is released when none is left. Null is ignored.
void release_image(StoredImage* image);

// How many pictures are in memory (tests).
int stored_image_count();

// Releases every picture, whoever shows it (the daemon's end; tests).
void image_store_reset();
