// SPDX-License-Identifier: MIT
//
// Host simulator: the clock-setting command. Nothing is run on the host; the
// command's text is appended to $STAMPEL_SIM_ROOT/var/log/date.log and, when
// it has the form date -s "Y-M-D h:m:s", the simulated wall clock is set to
// that time (UTC, as the command runs with TZ=UTC0) and moves on from there.
// Two files make it behave as a poorer `date` does: sim/date_32bit refuses
// times past 2038-01-19 03:14:07, sim/date_sets_nothing ends well without
// setting anything.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/platform.h"
#include "platform/sim/sim_fs.h"
#include "platform/sim/sim_root.h"

namespace {

// What system(3) returns for a command that exited with status 1, as `date`
// does when it cannot read its argument.
constexpr int kCommandFailed = 1 << 8;

// Reads date -s "Y-M-D h:m:s" into seconds since the epoch (UTC). The date
// must exist: 2023-2-30 is refused as `date` refuses it.
bool parse_date_command(const char* command, time_t* t) {
    static const char prefix[] = "date -s \"";
    if (strncmp(command, prefix, sizeof prefix - 1) != 0) return false;
    const char* p = command + sizeof prefix - 1;
    int year, month, day, hour, minute, second, used = -1;
    if (sscanf(p, "%d-%d-%d %d:%d:%d%n", &year, &month, &day, &hour, &minute, &second, &used) != 6 ||
        used < 0)
        return false;
    if (strcmp(p + used, "\"") != 0) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || year < 1900 || year > 9999)
        return false;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    time_t value = timegm(&tm);
    struct tm back;
    if (gmtime_r(&value, &back) == nullptr || back.tm_mday != day || back.tm_mon != month - 1)
        return false;
    *t = value;
    return true;
}

// The exit status that $STAMPEL_SIM_ROOT/sim/date_status asks the command to
// end with (0 to 255), or 0 when there is no such file or it holds no status.
int requested_exit_status(const std::string& root) {
    std::string text;
    if (sim_read_whole_file(root + "/sim/date_status", &text) < 0) return 0;
    char* end = nullptr;
    const long status = strtol(text.c_str(), &end, 10);
    while (end != nullptr && (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t')) ++end;
    if (end == text.c_str() || end == nullptr || *end != '\0' || status < 0 || status > 255) {
        fprintf(stderr, "sim clock: /sim/date_status holds no exit status from 0 to 255; ignored\n");
        return 0;
    }
    return static_cast<int>(status);
}

bool sim_file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

int platform_run_clock_command(const char* command) {
    const char* root = sim_root_dir();
    if (root == nullptr) {
        errno = ENOENT;
        return -1;
    }
    if (command == nullptr) return 1;  // system(NULL): a shell is there

    std::string log_path = std::string(root) + "/var/log/date.log";
    std::unique_ptr<FILE, decltype(&fclose)> log(nullptr, &fclose);
    if (sim_make_parent_dirs(log_path) == 0) log.reset(fopen(log_path.c_str(), "a"));
    if (log) {
        fprintf(log.get(), "%s\n", command);
    } else {
        fprintf(stderr, "sim clock: cannot write /var/log/date.log: %s\n", strerror(errno));
    }

    // What system(3) reports for a command that exited with that status.
    const int status = requested_exit_status(root);
    if (status != 0) return status << 8;
    time_t t = 0;
    // A time the clock cannot hold is refused as Linux refuses it.
    if (!parse_date_command(command, &t) || !sim_clock_can_hold(t)) return kCommandFailed;
    if (sim_file_exists(std::string(root) + "/sim/date_32bit") && t > INT32_MAX) return kCommandFailed;
    if (sim_file_exists(std::string(root) + "/sim/date_sets_nothing")) return 0;
    sim_clock_set_from(t);
    return 0;
}

int platform_set_clock(int64_t seconds) {
    const char* root = sim_root_dir();
    if (root == nullptr) {
        errno = ENOENT;
        return -1;
    }
    std::string log_path = std::string(root) + "/var/log/date.log";
    std::unique_ptr<FILE, decltype(&fclose)> log(nullptr, &fclose);
    if (sim_make_parent_dirs(log_path) == 0) log.reset(fopen(log_path.c_str(), "a"));
    if (log) fprintf(log.get(), "clock_settime %lld\n", static_cast<long long>(seconds));
    if (!sim_clock_can_hold(seconds)) {
        errno = EINVAL;
        return -1;
    }
    sim_clock_set_from(static_cast<time_t>(seconds));
    return 0;
}
