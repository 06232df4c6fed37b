// SPDX-License-Identifier: MIT

#include "control/clock_takeover.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>

#include "core/civil_time.h"
#include "core/monotonic_clock.h"
#include "platform/platform.h"
#include "status/datetime_moon.h"
#include "status/device_tree.h"

namespace {

// Says when the clock command did not set the clock: the start-up line that
// announces the time stays, and this one follows it.
void report_clock_command(int status) {
    if (status == 0) return;
    if (status == -1) {
        printf("Setting the clock failed: the date command could not be run\n");
    } else if (WIFEXITED(status)) {
        printf("Setting the clock failed: the date command exited with status %d\n", WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        printf("Setting the clock failed: the date command was ended by signal %d\n", WTERMSIG(status));
    }
}

// Records that the clock was taken over at this boot. It lives under /run,
// which is emptied at every boot, so that a restart of the daemon within
// the same boot (after a failed update, by the init system) never winds the
// clock back to the boot loader's time.
constexpr char kClockTakenFolder[] = "/run/stampel";
constexpr char kClockTakenFile[] = "/run/stampel/clock-taken";

bool clock_taken_at_this_boot() {
    struct stat st;
    return platform_stat(kClockTakenFile, &st) == 0;
}

// Writes the record with the command that set the clock. A failure is said
// here, the one time the record is written in a process, and changes
// nothing else: a restart then sets the clock again, as it always did.
void record_clock_taken(const char* command) {
    int error = 0;
    if (platform_mkdir(kClockTakenFolder, 0755) < 0 && errno != EEXIST) {
        error = errno;
    } else {
        std::unique_ptr<FILE, decltype(&fclose)> record(platform_fopen(kClockTakenFile, "w"), &fclose);
        if (!record) {
            error = errno;
        } else {
            errno = 0;
            const bool written = fprintf(record.get(), "%s\n", command) >= 0 && fflush(record.get()) == 0;
            if (!written) error = errno != 0 ? errno : EIO;
            if (fclose(record.release()) != 0 && error == 0) error = errno;
        }
    }
    if (error != 0)
        printf("Cannot record that the clock was taken over (%s: %s): a restart will set it again\n",
               kClockTakenFile, strerror(error));
}

// A time as the start-up lines show it: UTC, numbers without leading zeros.
struct ClockText {
    char text[48];
};

ClockText clock_text(int64_t seconds) {
    const CivilTime t = civil_time_from_epoch(seconds);
    ClockText out;
    snprintf(out.text, sizeof out.text, "%lld-%d-%d %d:%d:%d", static_cast<long long>(t.year), t.month, t.day, t.hour,
             t.minute, t.second);
    return out;
}

// Whether the clock reads `asked` plus the time since `asked_at_ms`, within
// two seconds: what a command or call that worked leaves.
bool clock_reads(int64_t asked, long long asked_at_ms, int64_t* now) {
    *now = static_cast<int64_t>(platform_time());
    const int64_t expected = asked + (monotonic_ms() - asked_at_ms) / 1000;
    return *now >= expected - 2 && *now <= expected + 2;
}

// Reads the clock back after the command. A `date` may end well without
// setting anything (busybox's when the kernel refuses the time), and a
// 32-bit one cannot express a time past 2038, which the kernel can hold:
// such a time is then set with clock_settime.
void check_clock_set(int64_t asked, long long asked_at_ms, bool command_ended_well) {
    int64_t now = 0;
    if (clock_reads(asked, asked_at_ms, &now)) return;
    // A command that failed was said already.
    if (command_ended_well)
        printf("Setting the clock failed: it reads %s after the date command, not %s\n", clock_text(now).text,
               clock_text(asked).text);
    if (asked <= INT32_MAX) return;
    const int64_t target = asked + (monotonic_ms() - asked_at_ms) / 1000;
    const long long set_at_ms = monotonic_ms();
    if (platform_set_clock(target) < 0) {
        printf("Setting the clock failed: clock_settime: %s\n", strerror(errno));
    } else if (clock_reads(target, set_at_ms, &now)) {
        printf("The clock was set with clock_settime instead: the date command cannot express %s\n",
               clock_text(asked).text);
    } else {
        printf("Setting the clock failed: it reads %s after clock_settime, not %s\n", clock_text(now).text,
               clock_text(target).text);
    }
}

}  // namespace

// Reads the seconds that the boot loader's display last showed, and sets the
// system clock one second past them, once per boot. Without such a time the
// clock is left as it is: an RTC or the network may have set it already,
// and 1970 is never the right time.
void set_clock_from_boot_loader() {
    if (clock_taken_at_this_boot()) {
        printf("The clock was already taken over at this boot (%s): left alone\n", kClockTakenFile);
        return;
    }
    // An unsigned number of up to 64 bits, so that times past 2038 (and past
    // 2106) are read as they are; one that is no time counts as missing.
    uint64_t secs = 0;
    device_tree_read_u64("fastosd_last_secs", &secs, kLargestBootSeconds);
    if (secs == 0) {
        printf("No time from the boot loader in /proc/device-tree/fastosd_last_secs: the clock is left alone\n");
        // A restart later in this boot must not set it either: by then the
        // property may be readable, but its time is the boot's, long past.
        record_clock_taken("left alone: no time from the boot loader");
        return;
    }
    const int64_t asked = static_cast<int64_t>(secs) + 1;
    const ClockText shown = clock_text(asked);
    char command[128];
    snprintf(command, sizeof command, "date -s \"%s\"", shown.text);
    printf("Init Set Time: %s\n", shown.text);
    const long long asked_at_ms = monotonic_ms();
    const int status = platform_run_clock_command(command);
    report_clock_command(status);
    check_clock_set(asked, asked_at_ms, status == 0);
    // Recorded whether or not the command worked: a restart must not wind
    // the clock back after someone else has set it.
    record_clock_taken(command);
}
