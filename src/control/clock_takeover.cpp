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
// which is emptied at every boot, and names the boot it was written in, so
// that a restart of the daemon within the same boot (after a failed update,
// by the init system) never winds the clock back to the boot loader's time,
// and a record that outlived its boot (a /run that is no tmpfs) stops
// nothing.
constexpr char kClockTakenFolder[] = "/run/stampel";
constexpr char kClockTakenFile[] = "/run/stampel/clock-taken";

// The running boot's id, or "" when the kernel does not tell: any record
// then counts as this boot's, as nothing tells the boots apart.
struct BootId {
    char text[64] = "";
};

BootId running_boot_id() {
    BootId id;
    if (platform_boot_id(id.text, sizeof id.text) < 0) id.text[0] = '\0';
    return id;
}

enum class Record { none, this_boot, other_boot };

// Only a regular file whose first line is this boot's id is this boot's
// record; anything else at the path (another boot's record, a link, a
// folder) is not, and is replaced.
Record find_record(const BootId& boot) {
    struct stat st;
    if (platform_lstat(kClockTakenFile, &st) < 0) return Record::none;
    if (!S_ISREG(st.st_mode)) return Record::other_boot;
    std::unique_ptr<FILE, decltype(&fclose)> record(platform_fopen(kClockTakenFile, "r"), &fclose);
    if (!record) return Record::other_boot;
    if (boot.text[0] == '\0') return Record::this_boot;
    char line[80] = "";
    if (fgets(line, sizeof line, record.get()) == nullptr) return Record::other_boot;
    line[strcspn(line, "\n")] = '\0';
    return strcmp(line, boot.text) == 0 ? Record::this_boot : Record::other_boot;
}

// Writes the record: the boot's id, then what was done. A failure is said
// here, the one time the record is written in a process, and changes
// nothing else: a restart then looks at the clock again, and sets it only
// when it does not read later than the boot loader's time.
void record_clock_taken(const BootId& boot, const char* what) {
    int error = 0;
    if (platform_mkdir(kClockTakenFolder, 0755) < 0 && errno != EEXIST) {
        error = errno;
    } else {
        char text[256];
        const int length = snprintf(text, sizeof text, "%s\n%s\n", boot.text, what);
        if (length < 0 || static_cast<size_t>(length) >= sizeof text) {
            error = ENAMETOOLONG;
        } else if (platform_replace_file(kClockTakenFile, text, static_cast<size_t>(length)) < 0) {
            error = errno;
        }
    }
    if (error != 0)
        printf("Cannot record that the clock was taken over (%s: %s): a restart sets it only when it reads no "
               "later than the boot loader's time\n",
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

// How much later than the boot loader's time the clock may read and still
// be set: within it both tell the same time, a second past the boot
// loader's display, give or take how the seconds fell.
constexpr int64_t kClockLaterSlack = 2;

}  // namespace

// Reads the seconds that the boot loader's display last showed, and sets the
// system clock one second past them, once per boot. Without such a time the
// clock is left as it is: an RTC or the network may have set it already,
// and 1970 is never the right time. A clock that already reads later than
// that (by more than the two seconds a start takes) was set by someone who
// knew better, and is never wound back.
void set_clock_from_boot_loader() {
    const BootId boot = running_boot_id();
    switch (find_record(boot)) {
    case Record::this_boot:
        printf("The clock was already taken over at this boot (%s): left alone\n", kClockTakenFile);
        return;
    case Record::other_boot:
        printf("The clock take-over record (%s) is from another boot: ignored and replaced\n", kClockTakenFile);
        break;
    case Record::none:
        break;
    }
    // An unsigned number of up to 64 bits, so that times past 2038 (and past
    // 2106) are read as they are; one that is no time counts as missing.
    uint64_t secs = 0;
    device_tree_read_u64("fastosd_last_secs", &secs, kLargestBootSeconds);
    if (secs == 0) {
        printf("No time from the boot loader in /proc/device-tree/fastosd_last_secs: the clock is left alone\n");
        // A restart later in this boot must not set it either: by then the
        // property may be readable, but its time is the boot's, long past.
        record_clock_taken(boot, "left alone: no time from the boot loader");
        return;
    }
    const int64_t asked = static_cast<int64_t>(secs) + 1;
    const ClockText shown = clock_text(asked);
    const int64_t now = static_cast<int64_t>(platform_time());
    if (now > static_cast<int64_t>(secs) + kClockLaterSlack) {
        printf("The clock reads %s, later than the boot loader's time %s: left alone\n", clock_text(now).text,
               clock_text(static_cast<int64_t>(secs)).text);
        record_clock_taken(boot, "left alone: the clock read later than the boot loader's time");
        return;
    }
    char command[128];
    snprintf(command, sizeof command, "date -s \"%s\"", shown.text);
    printf("Init Set Time: %s\n", shown.text);
    const long long asked_at_ms = monotonic_ms();
    const int status = platform_run_clock_command(command);
    report_clock_command(status);
    check_clock_set(asked, asked_at_ms, status == 0);
    // Recorded whether or not the command worked: a restart must not wind
    // the clock back after someone else has set it.
    record_clock_taken(boot, command);
}
