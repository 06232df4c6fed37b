// SPDX-License-Identifier: MIT
//
// The camera identifier shown in text slot 0.
#pragma once

// Reads the identifier the boot loader publishes ("kx_camraidstr", its first
// word, at most 254 characters) into text slot 0, once per process: later
// calls return at once, also after a failed read. A missing property is
// reported and leaves the slot's text as it was.
void read_camera_id();

// Forgets that the identifier was read, as at process start.
void camera_id_reset();
