// The wait loop, termination handling and shutdown.
//
// The timer and termination signals are blocked and taken from a signalfd in
// the main flow, so every tick, message and teardown runs in normal context:
// a termination signal can never land in the middle of a tick's printf or
// malloc, and ticks never overlap. Expiries that pile up during a tick are
// delivered as one.
#pragma once

// Blocks SIGALRM, SIGINT, SIGQUIT and SIGTERM and opens the signalfd that
// delivers them. Returns 0, or -1 after a message.
int take_signals_synchronously();

// Arms the tick timer (first expiry after 1 us, then every 10 ms) and runs a
// tick for every expiry and the termination handling for every termination
// signal, until `running` is cleared.
void run_until_stopped();

// What a termination signal does: prints it, clears `running` and disarms
// the timer.
void handle_termination_signal(int signal_number);

// Hides every enabled stream's overlay, releases what was loaded and stops
// the text library.
void shut_down();
