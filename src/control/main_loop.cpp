#include "control/main_loop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "control/resources.h"
#include "control/tick_timer.h"
#include "control/update_tick.h"
#include "core/settings.h"
#include "overlay/overlay_buffer.h"

namespace {

int signal_fd = -1;

// Takes one signal from the signalfd; waits up to timeout_ms (-1: no limit).
// Returns the signal number, or 0 when none came.
int next_signal(int timeout_ms) {
    struct pollfd p = {signal_fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready <= 0) return 0;
    struct signalfd_siginfo info;
    ssize_t got = read(signal_fd, &info, sizeof info);
    if (got != static_cast<ssize_t>(sizeof info)) return 0;
    return static_cast<int>(info.ssi_signo);
}

void dispatch(int signal_number) {
    if (signal_number == SIGALRM) overlay_update_tick(SIGALRM);
    else if (signal_number != 0) handle_termination_signal(signal_number);
}

// Termination signals that arrive during shutdown are reported like any other;
// they change nothing else.
void report_signals_during_shutdown() {
    for (int sig; (sig = next_signal(0)) != 0;)
        if (sig != SIGALRM) handle_termination_signal(sig);
}

}  // namespace

int take_signals_synchronously() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGTERM);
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

void handle_termination_signal(int signal_number) {
    printf("*******stampel_cpio Caught singnal:%d!!\n", signal_number);
    g_settings.running = 0;
    stop_tick_timer();
}

void run_until_stopped() {
    start_tick_timer();
    while (g_settings.running) dispatch(next_signal(-1));
}

void shut_down() {
    bool all_sent = true;
    for (int stream = 0; stream < kStreamCount; stream++) {
        OverlayInsert& record = overlay_inserts[stream];
        if (!(record.enable & 1)) continue;
        record.enable &= static_cast<uint8_t>(~1u);
        record.id = static_cast<uint32_t>(stream);
        if (submit_overlay_insert(stream) < 0) {
            perror("IAV_IOC_SET_OVERLAY_INSERT");
            printf("stampel_cpio disable_stream_overlay failed\n");
            all_sent = false;
            break;
        }
    }
    if (all_sent) {
        usleep(33000);
        printf("stampel_cpio disable_stream_overlay ok\n");
    }
    report_signals_during_shutdown();
    release_all_resources();
    printf("stampel_cpio auto mode exit,byebye\n");
    report_signals_during_shutdown();
}
