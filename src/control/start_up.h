// The program's entry: start-up, the wait loop and shutdown.
#pragma once

// Runs the daemon. Returns 0 on a normal end and -1 on every start-up failure
// (the process then exits with status 255).
int stampel_main(int argc, char** argv);

// Forgets that the camera id display flag was read, as at process start.
void start_up_reset();
