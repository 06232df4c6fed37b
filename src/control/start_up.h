// The program's entry: start-up, the wait loop and shutdown.
#pragma once

#include <cstdint>

extern int32_t camera_id_on_osd_read;

// Runs the daemon. Returns 0 on a normal end and -1 on every start-up failure
// (the process then exits with status 255).
int stampel_main(int argc, char** argv);
