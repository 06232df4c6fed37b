// SPDX-License-Identifier: MIT
//
// The wait loop, termination handling and shutdown.
//
// The timer and termination signals are blocked first thing in the process
// and taken from a signalfd in the main flow, so every tick, message and
// teardown runs in normal context: a termination signal can never land in the
// middle of a tick's printf or malloc, no instant of start-up ends the process
// by a signal's default action, and ticks never overlap. Expiries that pile
// up during a tick are delivered as one.
#pragma once

#include "core/stamp.h"

// Blocks SIGALRM, SIGHUP (read the configuration again) and the termination
// signals (SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2): from then on a
// signal waits, pending, for the signalfd below instead of ending the
// process. Async-signal-safe and
// without a message, so that it can run before anything else.
void block_taken_signals();

// Ignores SIGPIPE, blocks the signals above and opens the signalfd that
// delivers them, with every signal that came while they were blocked.
// Returns 0, or -1 after a message.
int take_signals_synchronously();

// Takes the signals pending now without waiting; true once a termination
// signal has been taken (its message printed, the daemon stopped).
bool termination_requested();

// Arms the tick timer (first expiry after 1 us, then every 10 ms) and runs a
// pass of `stamp` for every expiry, until the daemon is stopped. Every wake-up takes all
// pending signals and a termination signal wins over the tick: the daemon
// begins its shutdown within one pass of it, whatever the pass costs. A
// SIGHUP reads the configuration file again (reload_stamp_configuration):
// the loop's stamp is replaced whole between two passes, or kept.
void run_until_stopped(Stamp stamp);

// What a termination signal does: prints it, stops the daemon and disarms
// the timer.
void handle_termination_signal(int signal_number);

// Hides every enabled stream's overlay (a refused request is retried up to 5
// times, 100 ms apart, and the other streams are hidden all the same),
// releases what was loaded and stops the text library. Returns false when a
// stream still shows its overlay.
bool shut_down();
