// SPDX-License-Identifier: MIT

#include "control/start_up.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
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

// Reads the seconds that the boot loader's display last showed, and sets the
// system clock one second past them, once per boot.
void set_clock_from_boot_loader() {
    if (clock_taken_at_this_boot()) {
        printf("The clock was already taken over at this boot (%s): left alone\n", kClockTakenFile);
        return;
    }
    // An unsigned number of up to 64 bits, so that times past 2038 (and past
    // 2106) are read as they are; one that is no time counts as missing.
    uint64_t secs = 0;
    device_tree_read_u64("fastosd_last_secs", &secs, kLargestBootSeconds);
    const CivilTime t = civil_time_from_epoch(static_cast<int64_t>(secs) + 1);
    const long long year = static_cast<long long>(t.year);
    char command[128];
    snprintf(command, sizeof command, "date -s \"%lld-%d-%d %d:%d:%d\"", year, t.month, t.day, t.hour, t.minute,
             t.second);
    printf("Init Set Time: %lld-%d-%d %d:%d:%d\n", year, t.month, t.day, t.hour, t.minute, t.second);
    report_clock_command(platform_run_clock_command(command));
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

long long monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Opens the driver, which may be loaded after the daemon starts: it is tried
// again every 5 ms until it opens. Its error is said once, and again only
// when it changes, so that a missing driver costs one log line rather than
// two hundred a second; once it opens after a wait, one line says how long
// the wait was and how many attempts failed. Returns the descriptor, or -1
// when a termination signal came first.
int open_driver_when_present() {
    const long long start = monotonic_ms();
    long long failed = 0;
    int said = 0;  // the error last said, 0 before any
    for (;;) {
        const int fd = platform_open_driver("/dev/iav", O_RDWR);
        if (fd >= 0) {
            if (failed > 0)
                printf("/dev/iav: opened after waiting %lld ms; %lld attempt%s failed\n", monotonic_ms() - start,
                       failed, failed == 1 ? "" : "s");
            return fd;
        }
        const int error = errno;
        failed++;
        if (error != said) {
            perror("/dev/iav");
            said = error;
        }
        // Told to stop while the driver is not there yet: nothing to undo.
        if (termination_requested()) return -1;
        usleep(5000);
    }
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
    if (overlay_buffer_map(iav_fd) < 0) return kExitStartFailed;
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
