// SPDX-License-Identifier: MIT

#include "status/camera_id.h"

#include <cstdio>

#include "core/settings.h"
#include "core/stamp_config.h"
#include "status/device_tree.h"

namespace {

// Set before the read so that a missing property is not retried.
bool camera_id_read = false;

}  // namespace

void read_camera_id() {
    if (camera_id_read) return;
    camera_id_read = true;
    TextItem& item = g_settings.text_items[kTextCameraId];
    // A name from the configuration file stands instead of the boot loader's id.
    if (g_stamp_config.name_set) {
        snprintf(item.text, sizeof item.text, "%s", g_stamp_config.camera_name);
        return;
    }
    device_tree_read_word("kx_camraidstr", item.text, sizeof item.text);
}

void camera_id_reset() { camera_id_read = false; }
