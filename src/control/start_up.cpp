// SPDX-License-Identifier: MIT

#include "control/start_up.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "control/command_line.h"
#include "control/config_start.h"
#include "control/main_loop.h"
#include "control/update_tick.h"
#include "core/bounded_text.h"
#include "core/civil_time.h"
#include "core/settings.h"
#include "overlay/glyph_sets.h"
#include "overlay/overlay_buffer.h"
#include "platform/platform.h"
#include "status/datetime_moon.h"
#include "status/device_tree.h"
#include "text2bitmap.h"

namespace {

// Set when the camera id display flag has been looked for in the device tree.
bool camera_id_on_osd_read = false;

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

long long monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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

int disable_overlay_check() {
    IavCheckSetting setting;
    memset(&setting, 0, sizeof setting);
    setting.bytes[8] = 1;  // the little-endian word at byte 8 is 1
    if (platform_ioctl(iav_fd, kIavCheckDisable, &setting) < 0) {
        printf("****stampel_cpio disabale iav check error!!!\n");
        return -1;
    }
    printf("****stampel_cpio disabale iav check ok!!!\n");
    return 0;
}

void build_initial_bitmap_paths() {
    struct PathRow {
        int slot;
        const char* relative;
    };
    const PathRow rows[] = {
        {kBmpLogo, "Qirel_Res/osd_res_8bit/osdlogo-8bit.bmp"},
        {kBmpBattery, "Qirel_Res/osd_res_8bit/battery/ba00-8bit.bmp"},
        {kBmpMoon, "Qirel_Res/osd_res_8bit/moon/moon15-8bit.bmp"},
        {kBmpIcon02, "Qirel_Res/osd_res_8bit/temp_hum/02-8bit.bmp"},
        {kBmpIcon01, "Qirel_Res/osd_res_8bit/temp_hum/01-8bit.bmp"},
    };
    for (const PathRow& row : rows) {
        BmpItem& item = g_settings.bmp_items[row.slot];
        format_field(item.path, "%s/%s", g_settings.qirel_prefix_path, row.relative);
    }
    for (TextItem& item : g_settings.text_items)
        format_field(item.font_path, "%s", g_settings.ttf_font_path);
}

void read_camera_id_on_osd() {
    int value;
    if (camera_id_on_osd_read) {
        value = g_settings.camera_id_on_osd_raw;
    } else {
        camera_id_on_osd_read = true;
        if (device_tree_read_int("kx_camraid_on_osd", &g_settings.camera_id_on_osd_raw) == 0)
            value = g_settings.camera_id_on_osd_raw;
        else
            value = -1;
    }
    g_settings.camera_id_on_osd = value;
}


// A driver that is loaded, or gets ready, after the daemon starts: each step
// of start-up that needs it (the open, the buffer query, the mapping) is
// tried again every 5 ms until it works. Its error is said once, and again
// only when it changes, so that a missing driver costs one log line rather
// than two hundred a second; once the step works after a wait, one line says
// how long the wait was and how many attempts failed. A permission error
// will not clear by itself soon: it is tried once a second.
struct ReadyWait {
    const char* what;   // the perror prefix, naming the step
    const char* name;   // the step in the line said after a wait
    long long start_ms;
    long long failed = 0;
    int said = 0;       // the error last said, 0 before any
};

ReadyWait begin_wait(const char* what, const char* name) { return ReadyWait{what, name, monotonic_ms()}; }

// Notes a failed attempt (errno holds why) and waits for the next one.
// Returns false when a termination signal came first: start-up then stops.
bool wait_after_failure(ReadyWait* wait) {
    const int error = errno;
    wait->failed++;
    if (error != wait->said) {
        perror(wait->what);
        wait->said = error;
    }
    const bool permission = error == EACCES || error == EPERM;
    const int steps = permission ? 20 : 1;
    for (int step = 0; step < steps; ++step) {
        if (termination_requested()) return false;
        usleep(permission ? 50000 : 5000);
    }
    return !termination_requested();
}

void say_wait_over(const ReadyWait& wait, const char* done) {
    if (wait.failed == 0) return;
    printf("%s: %s after waiting %lld ms; %lld attempt%s failed\n", wait.name, done, monotonic_ms() - wait.start_ms,
           wait.failed, wait.failed == 1 ? "" : "s");
}

// Returns the driver descriptor, or -1 when a termination signal came first.
int open_driver_when_present() {
    ReadyWait wait = begin_wait("/dev/iav", "/dev/iav");
    for (;;) {
        const int fd = platform_open_driver("/dev/iav", O_RDWR);
        if (fd >= 0) {
            say_wait_over(wait, "opened");
            return fd;
        }
        if (!wait_after_failure(&wait)) return -1;
    }
}

// Queries and maps the overlay buffer, each step waited for as the open is.
// Returns 0, kExitNormal when a termination signal came first, or
// kExitStartFailed when the buffer has no room for stream data.
int map_buffer_when_ready() {
    BufferQuery query;
    ReadyWait asked = begin_wait("IAV_IOC_QUERY_BUF", "IAV_IOC_QUERY_BUF");
    while (query_overlay_buffer(iav_fd, &query) < 0)
        if (!wait_after_failure(&asked)) return kExitNormal;
    say_wait_over(asked, "answered");

    ReadyWait mapping = begin_wait("overlay: map_overlay failed", "overlay: map_overlay");
    void* start;
    while ((start = map_overlay_buffer(iav_fd, query)) == MAP_FAILED)
        if (!wait_after_failure(&mapping)) return kExitNormal;
    say_wait_over(mapping, "mapped");
    return take_overlay_mapping(start, query.length) < 0 ? kExitStartFailed : 0;
}

}  // namespace

void start_up_reset() { camera_id_on_osd_read = false; }

int stampel_main(int argc, char** argv) {
    // A log or console shows each message when it happens, in order with the
    // perror lines on standard error.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (platform_start() < 0) return kExitStartFailed;

    iav_fd = open_driver_when_present();
    if (iav_fd < 0) return kExitNormal;
    if (argc < 2) {
        print_usage();
        return kExitStartFailed;
    }
    if (parse_command_line(argc, argv) < 0) return kExitStartFailed;
    load_stamp_configuration();
    set_clock_from_boot_loader();
    if (disable_overlay_check() < 0) return kExitStartFailed;
    if (const int stopped = map_buffer_when_ready(); stopped != 0) return stopped;
    if (!autorun_requested()) return kExitNormal;

    printf("Run in auto upate mode.\n");
    OverlayInsert& first = overlay_inserts[g_settings.stream_id];
    first.id = static_cast<uint32_t>(g_settings.stream_id);
    first.enable |= 1;

    text2bitmap_lib_init(&g_settings.text_pixel_type);
    build_initial_bitmap_paths();
    release_font_resources();  // no glyph set loaded yet
    read_camera_id_on_osd();
    // A termination signal taken during start-up stops the daemon before its
    // first pass, through the same shutdown.
    if (!termination_requested()) run_until_stopped();
    const bool all_hidden = shut_down();
    return an_update_failed() || !all_hidden ? kExitFailure : kExitNormal;
}
