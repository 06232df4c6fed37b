// SPDX-License-Identifier: MIT
//
// The camera identifier the boot loader publishes.
#pragma once

// The identifier ("kx_camraidstr", its first word, at most 254 characters),
// read from the device tree by the first call of the process: later calls
// return it at once, also after a failed read. A missing property is
// reported, and the boot loader's placeholder "ZEBU" stays.
const char* read_camera_id();

// Forgets that the identifier was read, as at process start.
void camera_id_reset();
