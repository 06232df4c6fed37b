// SPDX-License-Identifier: MIT
//
// Times exec -> first submitted overlay of the daemon against a simulated
// camera, in both modes, next to exec -> exit of /bin/true in the same run:
//
//   stampel_startup_probe BIN_DIR ROOT [RUNS]
//
// ROOT is a camera made by stampel-mkroot. The first submission is seen as the
// first "set_overlay_insert" line of ROOT/var/iav/requests.log, watched with
// inotify, so the probe adds microseconds, not a polling period. Prints the
// median of RUNS runs (default 30) of each and the ratios to /bin/true.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "log_follower.h"
#include "request_log_line.h"

namespace {

double now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& root) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!root.empty()) setenv("STAMPEL_SIM_ROOT", root.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Whether a submitted overlay has been logged; `log` reads only what is new.
bool insert_logged(LogFollower* log) {
    if (log->begin_read() < 0) return false;
    std::string_view line, name;
    while (log->next_line(&line))
        if (log_line_request(line, &name) && name == "set_overlay_insert") return true;
    return false;
}

// Milliseconds from exec to the first submitted overlay, or -1.
double time_to_first_overlay(const std::string& daemon, const std::vector<std::string>& args,
                             const std::string& root) {
    const std::string dir = root + "/var/iav";
    const std::string log_path = request_log_path(root);
    unlink(log_path.c_str());
    LogFollower log(log_path);
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE) < 0) {
        perror("inotify");
        return -1;
    }
    const double start = now_ms();
    const pid_t pid = spawn(daemon, args, root);
    double seen = -1;
    while (seen < 0 && now_ms() - start < 5000) {
        struct pollfd p = {watch, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char events[4096];
        if (read(watch, events, sizeof events) <= 0) continue;
        if (insert_logged(&log)) seen = now_ms() - start;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(watch);
    return seen;
}

double time_to_exit(const std::string& program) {
    const double start = now_ms();
    const pid_t pid = spawn(program, {}, "");
    waitpid(pid, nullptr, 0);
    return now_ms() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s BIN_DIR ROOT [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string daemon = std::string(argv[1]) + "/stampel";
    const std::string root = argv[2];
    const int runs = argc > 3 ? atoi(argv[3]) : 30;
    std::vector<double> truth, fastosd, freetype;
    // Interleaved, so that a busy moment of the machine weighs on all three.
    for (int i = 0; i < runs; ++i) {
        truth.push_back(time_to_exit("/bin/true"));
        fastosd.push_back(time_to_first_overlay(daemon, {"-r", "-s", "0,1"}, root));
        freetype.push_back(time_to_first_overlay(daemon, {"-r", "-f", "0", "-s", "0,1"}, root));
    }
    if (std::count(fastosd.begin(), fastosd.end(), -1.0) + std::count(freetype.begin(), freetype.end(), -1.0) > 0) {
        fprintf(stderr, "some runs never submitted an overlay\n");
        return 1;
    }
    const double t = median(truth), d = median(fastosd), f = median(freetype);
    printf("exec -> exit of /bin/true:                      %6.2f ms\n", t);
    printf("exec -> first overlay, same-as-fast-OSD mode:   %6.2f ms  (%.2f x /bin/true)\n", d, d / t);
    printf("exec -> first overlay, FreeType mode:           %6.2f ms  (%.2f x /bin/true)\n", f, f / t);
    return 0;
}
