// SPDX-License-Identifier: MIT
//
// Host simulator: the driver's overlay buffer. It is the file
// $STAMPEL_SIM_ROOT/var/iav/overlay.buf, mapped shared so that what the
// daemon writes stays there for the snapshot tool after it exits. The mapping
// sits between two inaccessible pages: a write past either end faults at once
// instead of landing in some other allocation.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/sim/sim_driver.h"
#include "platform/sim/sim_fs.h"
#include "platform/sim/sim_request_log.h"

namespace {

void* fail(int err, const LogLine& fields) {
    sim_log_entry("mmap", -1, err, fields);
    errno = err;
    return MAP_FAILED;
}

// Opens (creating it zero-filled) the buffer file at exactly `size` bytes.
int open_buffer_file(const std::string& host_path, uint32_t size) {
    if (sim_make_parent_dirs(host_path) < 0) return -1;
    int fd = open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) < 0 || (st.st_size != static_cast<off_t>(size) && ftruncate(fd, size) < 0)) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// The mapping rounded up to whole pages.
size_t span_of(size_t length) { return (length + page_size() - 1) / page_size() * page_size(); }

}  // namespace

void sim_unmap_buffer(void* start, size_t length) {
    if (start == nullptr || start == MAP_FAILED) return;
    munmap(static_cast<uint8_t*>(start) - page_size(), span_of(length) + 2 * page_size());
}

void* platform_mmap(size_t length, int prot, int flags, int fd, off_t offset) {
    LogLine fields;
    fields.number("length", length);
    fields.signed_number("offset", offset);
    fields.signed_number("prot", prot);
    fields.signed_number("flags", flags);
    if (!sim_driver_owns(fd)) return fail(sim_foreign_fd_errno(fd, ENODEV), fields);

    const SimDriverConfig* config = nullptr;
    if (sim_driver_refresh(&config) < 0) return fail(errno, fields);
    if (sim_driver_fail_due(*config, kSimMmap)) return fail(EIO, fields);

    // The buffer query reports offset 0; nothing lies beyond the buffer.
    int sharing = flags & (MAP_SHARED | MAP_PRIVATE);
    if (length == 0 || offset != 0 || length > config->buffer_size ||
        (sharing != MAP_SHARED && sharing != MAP_PRIVATE))
        return fail(EINVAL, fields);

    int file = open_buffer_file(sim_driver_root() + "/var/iav/overlay.buf", config->buffer_size);
    if (file < 0) return fail(errno, fields);

    const size_t page = page_size();
    const size_t span = span_of(length);
    void* reserved = mmap(nullptr, span + 2 * page, PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) {
        int err = errno;
        close(file);
        return fail(err, fields);
    }
    // The device lets a writable mapping be read as well.
    int granted = (prot & PROT_WRITE) ? (prot | PROT_READ) : prot;
    uint8_t* inside = static_cast<uint8_t*>(reserved) + page;
    void* mapped = mmap(inside, length, granted, sharing | MAP_FIXED, file, 0);
    int err = errno;
    close(file);
    if (mapped == MAP_FAILED) {
        munmap(reserved, span + 2 * page);
        return fail(err, fields);
    }
    sim_driver_count_success(kSimMmap);
    sim_log_entry("mmap", 0, 0, fields);
    return mapped;
}
