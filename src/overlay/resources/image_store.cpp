// SPDX-License-Identifier: MIT

#include "overlay/resources/image_store.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "overlay/resources/bmp_loader.h"
#include "overlay/resources/folder_watch.h"
#include "overlay/resources/refused_files.h"

namespace {

// Few pictures are shown at once (at most the bitmap areas of the streams),
// so a short list searched by path is enough. Each picture has a heap record
// of its own, so that the areas showing it can hold on to it.
std::vector<std::unique_ptr<StoredImage>> images;

}  // namespace

StoredImage* acquire_image(const char* path, bool* refused_before) {
    *refused_before = false;
    for (const std::unique_ptr<StoredImage>& stored : images) {
        if (!stored->stale && strncmp(stored->path, path, sizeof stored->path) == 0) {
            stored->users++;
            return stored.get();
        }
    }
    if (refused_and_unchanged(path)) {
        *refused_before = true;
        return nullptr;
    }
    // Loaded on the stack first: an item whose file is missing fails on every
    // pass (the FreeType mode's two items without a file do), and that costs
    // no heap allocation.
    // Stamped before the read: a file that changes during it is read again.
    const FileStamp stamp = watched_stamp_of(path);
    BmpImage image{};
    if (load_bmp(path, &image) != 0) {
        // A missing file too: its lines are said once, and it is tried again
        // (said again) once a file is there.
        remember_refused(path, true);
        return nullptr;
    }
    forget_refused(path);
    auto stored = std::make_unique<StoredImage>();
    stored->image = std::move(image);
    snprintf(stored->path, sizeof stored->path, "%s", path);
    stored->users = 1;
    stored->stamp = stamp;
    stored->stale = false;
    images.push_back(std::move(stored));
    return images.back().get();
}

void check_stored_images() {
    for (const std::unique_ptr<StoredImage>& stored : images) {
        if (stored->stale || !watched_camera_file_may_have_changed(stored->path)) continue;
        if (!same_stamp(stored->stamp, watched_stamp_of(stored->path))) stored->stale = true;
    }
}

void release_image(StoredImage* image) {
    if (image == nullptr || --image->users > 0) return;
    for (auto it = images.begin(); it != images.end(); ++it) {
        if (it->get() == image) {
            images.erase(it);
            return;
        }
    }
}

int stored_image_count() { return static_cast<int>(images.size()); }

void image_store_reset() { images.clear(); }
