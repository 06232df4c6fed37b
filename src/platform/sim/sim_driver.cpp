// SPDX-License-Identifier: MIT
//
// Host simulator: the driver node and its requests. The node is a text file
// describing the camera; opening it yields a descriptor of that file, and
// every request on it is answered from the description and logged.
#include "platform/sim/sim_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/byte_order.h"
#include "platform/driver_records.h"
#include "platform/platform.h"
#include "platform/sim/sim_fs.h"
#include "platform/sim/sim_request_log.h"
#include "platform/sim/sim_root.h"
#include "platform/sim/sim_strict.h"

namespace {

// A file written twice within one tick of the file system's coarse clock
// keeps its mtime; while the file is that young, its content is compared too.
constexpr int64_t kRacyWindowNs = 50 * 1000000LL;

struct NodeFile {
    bool loaded = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtime_ns = 0;
    int64_t read_at_ns = 0;  // wall time of the last read
    std::string text;
    bool valid = false;
    SimDriverConfig config;
};

struct DriverSession {
    bool active = false;
    std::string root;
    std::string node_path;  // as the daemon named it
    std::string node_host;  // where it lives on the host
    NodeFile node;
    uint64_t refused_opens = 0;
    uint64_t successes[kSimRequestCount] = {};
    std::vector<int> fds;
};

DriverSession session;

int64_t wall_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void begin_session(const char* root) {
    sim_driver_reset();
    session.active = true;
    session.root = root;
    // Without a log the driver still works; a test reading it will say so.
    if (sim_log_start(session.root + "/var/iav/requests.log") < 0)
        fprintf(stderr, "sim driver: cannot write /var/iav/requests.log: %s\n", strerror(errno));
}

int request_of_code(unsigned long code) {
    switch (code) {
    case kIavCheckDisable: return kSimCheckDisable;
    case IAV_IOC_QUERY_BUF: return kSimQueryBuf;
    case kIavStreamState: return kSimStreamState;
    case kIavStreamFormat: return kSimStreamFormat;
    case IAV_IOC_SET_OVERLAY_INSERT: return kSimSetOverlayInsert;
    default: return -1;
    }
}

// Logs a request and returns its result with errno set as the log says.
int finish(int request, int result, int err, const LogLine& fields) {
    sim_log_entry(sim_request_name(request), result, err, fields);
    errno = err;
    return result;
}

// Answers a known request whose record is present and whose rules passed.
// Returns 0, or an errno value.
int answer(int request, uint8_t* r, const SimDriverConfig& config) {
    switch (request) {
    case kSimQueryBuf:
        // Only the overlay buffer exists in the simulator.
        if (get_le32(r) != kOverlayBufferId) return EINVAL;
        put_le32(r + 4, config.buffer_size);
        put_le32(r + 8, 0);
        return 0;
    case kSimStreamState:
        put_le32(r + 4, sim_config_stream(config, get_le32(r)).state);
        return 0;
    case kSimStreamFormat: {
        SimStream s = sim_config_stream(config, get_le32(r));
        memset(r + 4, 0, 32);
        put_le32(r + 12, s.width);
        put_le32(r + 16, s.height);
        return 0;
    }
    default:
        return 0;  // the check switch and the overlay insert are only recorded
    }
}

}  // namespace

void sim_driver_reset() {
    for (int fd : session.fds) close(fd);
    sim_log_stop();
    session = DriverSession();
}

bool sim_driver_owns(int fd) {
    return session.active && fd >= 0 &&
           std::find(session.fds.begin(), session.fds.end(), fd) != session.fds.end();
}

int sim_foreign_fd_errno(int fd, int otherwise) {
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) return EBADF;
    return otherwise;
}

int sim_driver_refresh(const SimDriverConfig** config) {
    NodeFile& node = session.node;
    struct stat st;
    if (stat(session.node_host.c_str(), &st) < 0) {
        // The node vanished under an open descriptor: the driver keeps going
        // with what it last read, as a real one would.
        if (node.valid) {
            *config = &node.config;
            return 0;
        }
        errno = node.loaded ? EINVAL : ENOENT;
        return -1;
    }
    int64_t mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    bool same = node.loaded && node.dev == st.st_dev && node.ino == st.st_ino &&
                node.size == st.st_size && node.mtime_ns == mtime_ns;
    bool racy = node.loaded && mtime_ns + kRacyWindowNs > node.read_at_ns;
    if (!same || racy) {
        std::string text;
        int64_t read_at = wall_ns();
        if (sim_read_whole_file(session.node_host, &text) == 0) {
            node.dev = st.st_dev;
            node.ino = st.st_ino;
            node.size = st.st_size;
            node.mtime_ns = mtime_ns;
            node.read_at_ns = read_at;
            if (!node.loaded || text != node.text) {
                node.loaded = true;
                node.text = text;
                int bad_line = 0;
                std::string why;
                SimDriverConfig parsed;
                if (sim_parse_driver_config(text, &parsed, &bad_line, &why) < 0) {
                    fprintf(stderr, "sim driver: %s line %d: %s\n", session.node_path.c_str(),
                            bad_line, why.c_str());
                    node.valid = false;
                } else {
                    node.config = parsed;
                    node.valid = true;
                }
            }
        }
    }
    if (!node.valid) {
        errno = node.loaded ? EINVAL : ENOENT;
        return -1;
    }
    sim_log_enable(node.config.log);
    *config = &node.config;
    return 0;
}

bool sim_driver_fail_due(const SimDriverConfig& config, int request) {
    const SimFailRule& rule = config.fail[request];
    return rule.active && session.successes[request] >= rule.after;
}

void sim_driver_count_success(int request) { ++session.successes[request]; }

const std::string& sim_driver_root() { return session.root; }

int platform_open_driver(const char* path, int flags) {
    const char* root = sim_root_dir();
    if (root == nullptr || path == nullptr) {
        errno = ENOENT;
        return -1;
    }
    if (!session.active || session.root != root) begin_session(root);

    LogLine fields;
    fields.string("path", path);
    fields.signed_number("flags", flags);
    std::string host = sim_resolve(path);
    if (host != session.node_host) {
        session.node_path = path;
        session.node_host = host;
        session.node = NodeFile();
    }
    // A node its owner may not read stands for a driver node the daemon's
    // user has no access to; the mode bits are looked at, so that it is
    // refused even to a test run as root.
    struct stat node_stat;
    if (stat(host.c_str(), &node_stat) == 0 && (node_stat.st_mode & S_IRUSR) == 0)
        return finish(kSimOpen, -1, EACCES, fields);
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return finish(kSimOpen, -1, errno, fields);

    const SimDriverConfig* config = nullptr;
    if (sim_driver_refresh(&config) < 0) {
        int err = errno;
        close(fd);
        return finish(kSimOpen, -1, err, fields);
    }
    const SimFailRule& rule = config->fail[kSimOpen];
    if (rule.active && session.refused_opens < rule.after) {
        ++session.refused_opens;
        close(fd);
        return finish(kSimOpen, -1, ENXIO, fields);
    }
    session.fds.push_back(fd);
    sim_driver_count_success(kSimOpen);
    fields.signed_number("fd", fd);
    sim_log_entry("open", 0, 0, fields);
    return fd;
}

int platform_ioctl(int fd, unsigned long code, void* record) {
    const int request = request_of_code(code);
    uint8_t* r = static_cast<uint8_t*>(record);
    // A refused request is logged with the record as the daemon sent it, an
    // answered one as the driver left it: each is decoded once.
    LogLine fields;
    auto refuse = [&](int err) {
        if (request < 0) {
            char buf[48];
            snprintf(buf, sizeof buf, ",\"code\":\"0x%08lX\"", code);
            fields.raw(buf);
        } else if (r != nullptr && sim_log_enabled()) {
            sim_record_fields(request, r, &fields);
        }
        return finish(request, -1, err, fields);
    };

    if (!sim_driver_owns(fd)) return refuse(sim_foreign_fd_errno(fd, ENOTTY));
    if (request < 0) return refuse(ENOTTY);
    if (r == nullptr) return refuse(EFAULT);

    const SimDriverConfig* config = nullptr;
    if (sim_driver_refresh(&config) < 0) return refuse(errno);
    if (config->delay_ms[request] != 0) usleep(config->delay_ms[request] * 1000u);
    if (sim_driver_fail_due(*config, request)) return refuse(EIO);
    if (request == kSimSetOverlayInsert && config->strict) {
        char why[160];
        if (sim_strict_fault(r, *config, why, sizeof why) != nullptr) {
            // Said in the log as a careful driver says it in the kernel's.
            fields.string("refused", why);
            return refuse(EINVAL);
        }
    }

    const int err = answer(request, r, *config);
    if (err != 0) return refuse(err);
    sim_driver_count_success(request);
    if (sim_log_enabled()) sim_record_fields(request, r, &fields);
    return finish(request, 0, 0, fields);
}
