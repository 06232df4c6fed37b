// SPDX-License-Identifier: MIT
//
// Everything the daemon asks of the camera goes through these calls: the
// video driver, the files under /proc, /sys and /etc, the resource tree, the
// wall clock and the clock-setting command. One backend talks to the real
// driver on a device; the host simulator keeps a simulated camera under a
// root folder. The rest of the daemon never knows which one runs.
//
// Paths are passed as the daemon knows them ("/dev/iav", "/proc/device-tree/x").
// Every call sets errno on failure as the system call it stands for does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>

// Prepares the backend; prints its own message and returns -1 when it cannot
// run (the simulator without STAMPEL_SIM_ROOT).
int platform_start();

// open(2) of the driver node; returns a descriptor or -1.
int platform_open_driver(const char* path, int flags);

// ioctl(2) on the driver descriptor with a request code and its record.
int platform_ioctl(int fd, unsigned long request, void* record);

// mmap(2) of the driver's buffer; returns MAP_FAILED on failure.
void* platform_mmap(size_t length, int prot, int flags, int fd, off_t offset);

// fopen(3) of a file of the camera (device tree, sysfs, resources, ...),
// never blocking: only a regular file is opened. Anything else (a FIFO, a
// device, a directory, a socket) is refused with EINVAL after a line naming
// the path and what it is, said once until it changes (platform/regular_file.h).
FILE* platform_fopen(const char* path, const char* mode);

// stat(2) of a file of the camera.
int platform_stat(const char* path, struct stat* st);

// lstat(2) of a file of the camera: a symbolic link is described, not
// followed.
int platform_lstat(const char* path, struct stat* st);

// mkdir(2) of a folder of the camera (the runtime folder under /run).
int platform_mkdir(const char* path, mode_t mode);

// Replaces the file `path` with `size` bytes of `data`: a new file is
// written beside it (O_EXCL, O_NOFOLLOW) and renamed into place, so that a
// reader never sees half of it and a link at `path` is replaced, never
// written through (platform/replace_file.h). Returns 0, or -1 with errno set.
int platform_replace_file(const char* path, const void* data, size_t size);

// The id of the running boot, which the kernel draws anew at every boot
// (/proc/sys/kernel/random/boot_id), written into `out` (`size` bytes,
// terminated) without its line end. Returns 0, or -1 with errno set.
int platform_boot_id(char* out, size_t size);

// Where code that opens a file of the camera by itself (FreeType opening the
// font) finds `path`: written into `out` (`size` bytes, terminated). Returns
// 0, or -1 when it does not fit (`out` then holds a cut path).
int platform_file_path(const char* path, char* out, size_t size);

// Finds the camera's files under `dir` from now on, as a camera whose root
// file system is `dir` (a staged image, a simulated camera) would see them:
// for checking the files before they go onto a camera. The simulator takes
// `dir` as its root; the device backend reads every absolute path of a file
// under `dir`. The driver is not looked for there. Returns 0, or -1 when
// `dir` is empty or too long.
int platform_use_file_root(const char* dir);

// The root the camera's files are found under: the simulator's root (null
// without one), or the device backend's file root (null while it reads /).
const char* platform_file_root();

// Runs the clock-setting shell command (date -s "...") with TZ=UTC0 in its
// environment, since its text is UTC whatever zone the daemon was started
// in; returns what system(3) would.
int platform_run_clock_command(const char* command);

// Sets the wall clock to `seconds` since the epoch with clock_settime(2), for
// a time that the command cannot express (past 2038 on a 32-bit `date`).
// Returns 0, or -1 with errno set.
int platform_set_clock(int64_t seconds);

// The earliest time the wall clock can rightly read: 00:00 UTC of the day
// the daemon was built. The simulator lets a root stand for a daemon built
// on another day (sim/build_time), so that fixed dates can be tried.
int64_t platform_build_time();

// The wall clock in seconds since the epoch: platform_time_ns() rounded
// down, so that both always agree on the second.
time_t platform_time();

// The wall clock in nanoseconds since the epoch (clock_gettime with
// CLOCK_REALTIME): what the tick follows to fall just after each second.
int64_t platform_time_ns();

// A descriptor that polls readable when the wall clock has been stepped (set
// by someone, rather than run on), so that the tick can follow at once; -1
// when the backend cannot tell. Made on the first call; it stays open.
int platform_clock_step_fd();

// Takes what the step descriptor holds. Returns true when the clock may have
// been stepped since the last call (a false alarm costs one extra pass).
bool platform_clock_stepped();

// A descriptor that polls readable when the driver's streams may have
// changed (state or size), so that a stream waiting on a cause (a size
// without a layout) is drawn at once when the cause clears; -1 when the
// backend cannot tell (a camera's driver answers queries only). Made on the
// first call; it stays open.
int platform_driver_change_fd();

// Takes what the change descriptor holds. Returns true when the streams may
// have changed since the last call (a false alarm costs one extra pass).
bool platform_driver_changed();
