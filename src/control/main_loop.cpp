// SPDX-License-Identifier: MIT

#include "control/main_loop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "control/cause_watch.h"
#include "control/config_start.h"
#include "control/resources.h"
#include "control/service_notify.h"
#include "control/tick_timer.h"
#include "control/update_tick.h"
#include "overlay/buffer/area_memory.h"
#include "overlay/buffer/overlay_buffer.h"
#include "platform/platform.h"
#include "status/pushed_values.h"

namespace {

// A disable request that the driver refuses is tried this many times more,
// this far apart, before the stream is given up.
constexpr int kDisableRetries = 5;
constexpr useconds_t kDisableRetryPause = 100000;

int signal_fd = -1;
// A SIGHUP was taken and the configuration file is still to be read again.
bool reload_requested = false;

// Waits up to timeout_ms (-1: no limit) for signals and takes every one that
// is pending. Termination signals are handled at once, whatever else came
// with them: the kernel hands over the lowest-numbered pending signal first,
// so a timer that expires during every pass (SIGALRM, 14) would otherwise
// hide a SIGTERM (15) for ever. Returns true when the timer expired.
bool take_pending_signals(int timeout_ms) {
    struct pollfd p = {signal_fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    // Each signal is pending at most once, so seven records take them all.
    struct signalfd_siginfo infos[7];
    const ssize_t got = read(signal_fd, infos, sizeof infos);
    if (got <= 0) return false;
    bool timer_expired = false;
    for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof infos[0]); ++i) {
        const int signal_number = static_cast<int>(infos[i].ssi_signo);
        if (signal_number == SIGALRM) {
            timer_expired = true;
        } else if (signal_number == SIGHUP) {
            // Read in the loop, between two passes: a hang-up in the middle
            // of start-up or of a pass waits for its end.
            reload_requested = true;
        } else {
            handle_termination_signal(signal_number);
        }
    }
    return timer_expired;
}

// Sends stream `stream`'s record with its overlay switched off, retrying a
// refused request. Returns false when the driver never took it.
bool hide_stream(int stream) {
    if (submit_hidden_record(stream) == 0) return true;
    perror("IAV_IOC_SET_OVERLAY_INSERT");
    printf("stampel_cpio disable_stream_overlay failed\n");
    for (int retry = 1; retry <= kDisableRetries; ++retry) {
        usleep(kDisableRetryPause);
        if (submit_overlay_insert(stream) == 0) return true;
    }
    printf("Stream %d still shows its overlay: the driver refused %d requests to hide it\n", stream,
           1 + kDisableRetries);
    return false;
}

}  // namespace

namespace {

sigset_t taken_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    // A stray user signal ends the daemon as a termination request does:
    // overlays hidden, exit 0; never by the default action, which would
    // leave the overlays shown. A hang-up reads the configuration again.
    for (int taken : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&set, taken);
    return set;
}

}  // namespace

void block_taken_signals() {
    const sigset_t set = taken_signals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

int take_signals_synchronously() {
    // A write to a log reader that went away (the init script pipes the
    // output to logger) fails with EPIPE instead of ending the daemon.
    signal(SIGPIPE, SIG_IGN);
    const sigset_t set = taken_signals();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) < 0) {
        perror("sigprocmask");
        return -1;
    }
    signal_fd = signalfd(-1, &set, SFD_CLOEXEC);
    if (signal_fd < 0) {
        perror("signalfd");
        return -1;
    }
    return 0;
}

bool termination_requested() {
    take_pending_signals(0);
    return !daemon_running();
}

void handle_termination_signal(int signal_number) {
    printf("*******stampel_cpio Caught singnal:%d!!\n", signal_number);
    stop_daemon();
    stop_tick_timer();
}

void run_until_stopped(Stamp stamp) {
    start_tick_timer();
    // Made after start-up has set the clock: only later steps count.
    const int step_fd = platform_clock_step_fd();
    // Opened now rather than when a stream first waits on a cause, so that
    // the daemon's descriptors stay the same for its whole life; until a
    // stream waits, nothing polls it.
    platform_driver_change_fd();
    keep_area_memory_resident();
    while (daemon_running()) {
        // A value pushed by another program is read when it comes, and
        // shown by the next pass.
        struct pollfd waits[5] = {{signal_fd, POLLIN, 0}, {step_fd, POLLIN, 0}, {pushed_values_fd(), POLLIN, 0}};
        constexpr int kFixedWaits = 3;
        // While a stream waits on a cause that was said: what can end it.
        CauseWaits causes = cause_waits(stamp);
        for (int i = 0; i < causes.count; ++i) waits[kFixedWaits + i] = causes.fds[i];
        const int ready = poll(waits, kFixedWaits + static_cast<nfds_t>(causes.count), causes.timeout_ms);
        if (ready < 0) continue;
        if ((waits[2].revents & POLLIN) != 0) pushed_values_take_news();
        bool pass_due = (waits[0].revents & POLLIN) != 0 && take_pending_signals(0);
        // A clock stepped by someone else (a time service) shows at once, and
        // the tick falls just after its seconds from then on.
        const bool stepped = step_fd >= 0 && (waits[1].revents & POLLIN) != 0 && platform_clock_stepped();
        for (int i = 0; i < causes.count; ++i) causes.fds[i].revents = waits[kFixedWaits + i].revents;
        if (!daemon_running()) break;
        // The next pass draws from the new stamp as a whole; the tick, the
        // clock and what is shown now are left as they are.
        if (reload_requested) {
            reload_requested = false;
            if (reload_stamp_configuration(&stamp)) pushed_values_follow(stamp.config.values_folder);
        }
        if (causes.count > 0 || causes.timeout_ms >= 0)
            pass_due = cause_may_have_cleared(stamp, &causes, ready == 0) || pass_due;
        if (pass_due || stepped) overlay_update_tick(stamp);
        if (stepped && daemon_running()) align_tick_timer();
        // Ready after the first pass, and the watchdog told that passes run.
        if ((pass_due || stepped) && daemon_running()) service_pass_done();
    }
}

bool shut_down() {
    bool all_hidden = true;
    for (int stream = 0; stream < kStreamCount; stream++) {
        if (!(overlay_inserts[stream].enable & 1)) continue;
        if (!hide_stream(stream)) all_hidden = false;
    }
    if (all_hidden) {
        usleep(33000);
        printf("stampel_cpio disable_stream_overlay ok\n");
    }
    // Termination signals that arrive during shutdown are reported like any
    // other; they change nothing else.
    take_pending_signals(0);
    release_all_resources();
    printf("stampel_cpio auto mode exit,byebye\n");
    take_pending_signals(0);
    return all_hidden;
}
