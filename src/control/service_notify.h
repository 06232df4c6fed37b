// SPDX-License-Identifier: MIT
//
// Telling a service manager (systemd, Type=notify) how the daemon is doing.
// The protocol is a datagram of "KEY=value" lines to the AF_UNIX socket that
// NOTIFY_SOCKET names (a path, or "@name" in the abstract namespace); it is
// written out here in a few lines, so that a camera without systemd needs no
// libsystemd. Without NOTIFY_SOCKET nothing is ever sent.
//
// - "READY=1" once the first pass has run: the start is over.
// - "WATCHDOG=1" after a pass, once half of WATCHDOG_USEC (the unit's
//   WatchdogSec=) has gone by since the last one: a daemon stuck in a pass
//   or a driver call stops sending, and systemd ends and restarts it.
// - "EXTEND_TIMEOUT_USEC=20000000" at most every 5 s while start-up waits
//   for the driver: a start that waits for a late driver is alive and keeps
//   its start from timing out; one stuck in a call is not, and times out.
// - "STOPPING=1" before the daemon leaves by itself.
//
// The times are milliseconds on the monotonic clock (core/monotonic_clock.h).
#pragma once

// Reads NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID (the watchdog is this
// process's only when WATCHDOG_PID is unset or names it). A NOTIFY_SOCKET
// that is neither an absolute path nor "@name" that fits a socket address
// is said once and ignored.
void service_notify_start();

// After a pass that left the daemon running: READY=1 after the first one,
// then WATCHDOG=1 whenever half the watchdog period has gone by. Without
// NOTIFY_SOCKET it returns at once, without reading the clock.
void service_pass_done();

// On each retry of a start-up wait, before READY=1: extends the start's
// timeout, at most every 5 s.
void service_still_starting();

// Before the daemon leaves by itself with status 0 (outside the boot file
// system): "STOPPING=1", with READY=1 first when the start is not over yet,
// so that systemd takes the exit as the end of a service that ran rather
// than as a start that broke off (which it would restart).
void service_leaving();

// The same at a given time (tests).
void service_pass_done_at(long long now_ms);
void service_still_starting_at(long long now_ms);

// Forgets everything read and sent, as at process start (tests).
void service_notify_reset();
