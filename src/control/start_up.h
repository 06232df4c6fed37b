// SPDX-License-Identifier: MIT
//
// The program's entry: start-up, the wait loop and shutdown.
#pragma once

// Exit statuses of the daemon.
constexpr int kExitNormal = 0;
// A pass failed (budget exceeded, submission refused) and ended the daemon,
// or a stream's overlay could not be hidden at the end.
constexpr int kExitFailure = 1;
constexpr int kExitStartFailed = 255;

// Runs the daemon; the signals must already be taken synchronously
// (take_signals_synchronously). Returns the process's exit status.
int stampel_main(int argc, char** argv);
