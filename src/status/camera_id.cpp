#include "status/camera_id.h"

#include "control/settings.h"
#include "status/device_tree.h"

void read_camera_id() {
    if (g_read_once.camera_id_read) return;
    // Set before the read so that a missing property is not retried.
    g_read_once.camera_id_read = 1;
    TextItem& item = g_settings.text_items[kTextCameraId];
    device_tree_read_word("kx_camraidstr", item.text, sizeof item.text);
}
