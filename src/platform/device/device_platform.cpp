// SPDX-License-Identifier: MIT
//
// The device backend: the real driver node, files and clock.
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/platform.h"

int platform_start() { return 0; }

int platform_open_driver(const char* path, int flags) { return open(path, flags); }

int platform_ioctl(int fd, unsigned long request, void* record) { return ioctl(fd, request, record); }

void* platform_mmap(size_t length, int prot, int flags, int fd, off_t offset) {
    return mmap(nullptr, length, prot, flags, fd, offset);
}

FILE* platform_fopen(const char* path, const char* mode) { return fopen(path, mode); }

int platform_stat(const char* path, struct stat* st) { return stat(path, st); }

int platform_file_path(const char* path, char* out, size_t size) {
    const int length = snprintf(out, size, "%s", path);
    return length >= 0 && static_cast<size_t>(length) < size ? 0 : -1;
}

int platform_run_clock_command(const char* command) { return system(command); }

time_t platform_time() { return time(nullptr); }
