// SPDX-License-Identifier: MIT
//
// Waiting for a video driver that is loaded, or gets ready, after the daemon
// starts. Each step of start-up that needs it (the open, the buffer query,
// the mapping) is tried again every 5 ms until it works, its error said once
// and again only when it changes; a permission error is tried once a second.
// A termination signal ends every wait.
#pragma once

// Opens /dev/iav read-write. Returns the descriptor, or -1 when a
// termination signal came first.
int open_driver_when_present();

// How the wait for the overlay buffer ended.
enum class BufferWait {
    kMapped,   // queried, mapped, the stream budget computed
    kStopped,  // a termination signal came first: nothing is mapped
    kNoRoom,   // the buffer has no room for stream data (said)
};

// Queries and maps the overlay buffer of the driver open on `driver_fd`, each
// step waited for as the open is.
BufferWait map_buffer_when_ready(int driver_fd);
