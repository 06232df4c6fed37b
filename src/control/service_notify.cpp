// SPDX-License-Identifier: MIT

#include "control/service_notify.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/monotonic_clock.h"

namespace {

// How long each extension of the start gives, and how often one is sent.
constexpr char kStartExtension[] = "EXTEND_TIMEOUT_USEC=20000000";
constexpr long long kStartExtensionEveryMs = 5000;

sockaddr_un manager_address;
socklen_t manager_address_size = 0;  // 0: nothing is sent
long long watchdog_every_ms = -1;    // -1: no watchdog
bool ready_sent = false;
long long last_watchdog_ms = 0;
long long last_extension_ms = 0;
bool extension_sent = false;
bool send_failure_said = false;

void send_to_manager(const char* state) {
    if (manager_address_size == 0) return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ssize_t sent = -1;
    if (fd >= 0) {
        sent = sendto(fd, state, strlen(state), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&manager_address),
                      manager_address_size);
        const int error = errno;
        close(fd);
        errno = error;
    }
    // A manager that is gone stays gone: said once, and its watchdog (if
    // any) then ends the daemon, which is the right thing.
    if (sent < 0 && !send_failure_said) {
        fprintf(stderr, "NOTIFY_SOCKET: cannot send %s: %s\n", state, strerror(errno));
        send_failure_said = true;
    }
}

// NOTIFY_SOCKET as a socket address: "/path" or "@abstract name".
bool take_socket_address(const char* name) {
    const size_t length = strlen(name);
    if ((name[0] != '/' && name[0] != '@') || length < 2 || length >= sizeof manager_address.sun_path) {
        fprintf(stderr, "NOTIFY_SOCKET is neither an absolute path nor @name of at most %zu characters: ignored\n",
                sizeof manager_address.sun_path - 1);
        return false;
    }
    memset(&manager_address, 0, sizeof manager_address);
    manager_address.sun_family = AF_UNIX;
    memcpy(manager_address.sun_path, name, length);
    // An abstract address has no terminating zero: its length is its size.
    if (name[0] == '@') manager_address.sun_path[0] = '\0';
    manager_address_size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (name[0] == '/'));
    return true;
}

// Half of WATCHDOG_USEC in milliseconds, or -1 when the watchdog is not
// this process's.
long long watchdog_period_half_ms() {
    const char* usec = getenv("WATCHDOG_USEC");
    if (usec == nullptr || *usec == '\0') return -1;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strtoull(usec, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || usec[0] == '-') return -1;
    const char* pid = getenv("WATCHDOG_PID");
    if (pid != nullptr && *pid != '\0') {
        char* pid_end = nullptr;
        const long long owner = strtoll(pid, &pid_end, 10);
        if (*pid_end != '\0' || owner != static_cast<long long>(getpid())) return -1;
    }
    return static_cast<long long>(value / 2000);
}

}  // namespace

void service_notify_start() {
    service_notify_reset();
    const char* socket_name = getenv("NOTIFY_SOCKET");
    if (socket_name == nullptr || *socket_name == '\0' || !take_socket_address(socket_name)) return;
    watchdog_every_ms = watchdog_period_half_ms();
}

void service_pass_done() {
    if (manager_address_size != 0) service_pass_done_at(monotonic_ms());
}

void service_still_starting() {
    if (manager_address_size != 0) service_still_starting_at(monotonic_ms());
}

void service_leaving() {
    send_to_manager(ready_sent ? "STOPPING=1" : "READY=1\nSTOPPING=1");
    ready_sent = true;
}

void service_pass_done_at(long long now_ms) {
    if (manager_address_size == 0) return;
    if (!ready_sent) {
        send_to_manager("READY=1");
        ready_sent = true;
        // The watchdog runs from now on.
        last_watchdog_ms = now_ms;
        return;
    }
    if (watchdog_every_ms < 0 || now_ms - last_watchdog_ms < watchdog_every_ms) return;
    send_to_manager("WATCHDOG=1");
    last_watchdog_ms = now_ms;
}

void service_still_starting_at(long long now_ms) {
    if (manager_address_size == 0 || ready_sent) return;
    if (extension_sent && now_ms - last_extension_ms < kStartExtensionEveryMs) return;
    send_to_manager(kStartExtension);
    extension_sent = true;
    last_extension_ms = now_ms;
}

void service_notify_reset() {
    manager_address_size = 0;
    watchdog_every_ms = -1;
    ready_sent = false;
    last_watchdog_ms = 0;
    last_extension_ms = 0;
    extension_sent = false;
    send_failure_said = false;
}
