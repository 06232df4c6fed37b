// SPDX-License-Identifier: MIT

#include "status/camera_id.h"

#include "core/settings.h"
#include "status/device_tree.h"

namespace {

// Set before the read so that a missing property is not retried.
bool camera_id_read = false;

}  // namespace

void read_camera_id() {
    if (camera_id_read) return;
    camera_id_read = true;
    TextItem& item = g_settings.text_items[kTextCameraId];
    device_tree_read_word("kx_camraidstr", item.text, sizeof item.text);
}

void camera_id_reset() { camera_id_read = false; }
