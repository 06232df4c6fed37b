// SPDX-License-Identifier: MIT

#include "status/camera_id.h"

#include <cstdio>

#include "status/device_tree.h"

namespace {

// Set before the read so that a missing property is not retried.
bool camera_id_read = false;
// The boot loader's placeholder until the property is read.
char camera_id[255] = "ZEBU";

}  // namespace

const char* read_camera_id() {
    if (!camera_id_read) {
        camera_id_read = true;
        device_tree_read_word("kx_camraidstr", camera_id, sizeof camera_id);
    }
    return camera_id;
}

void camera_id_reset() {
    camera_id_read = false;
    snprintf(camera_id, sizeof camera_id, "%s", "ZEBU");
}
