// SPDX-License-Identifier: MIT
//
// The overlay buffer: a file under the root, mapped shared between two
// inaccessible pages.
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/driver_records.h"
#include "platform/platform.h"
#include "sim_fixture.h"

namespace {

// Fixture for the overlay-buffer tests; map_buffer leaves the driver descriptor in fd, which some
// tests also set directly.
class SimBufferTest : public SimTest {
protected:
    // Opens the driver and maps its whole buffer as the daemon does.
    uint8_t* map_buffer(uint32_t* length) {
        // Goes through the platform layer, so "/dev/iav" resolves under the simulated root. Each
        // failure returns nullptr, so callers must ASSERT_NE before touching the result.
        fd = platform_open_driver("/dev/iav", O_RDWR);
        if (fd < 0) return nullptr;
        BufferQuery q{};
        q.buffer_id = kOverlayBufferId;
        // The query supplies both the length and the offset to map; *length is written only after
        // the query succeeds.
        if (platform_ioctl(fd, IAV_IOC_QUERY_BUF, &q) < 0) return nullptr;
        *length = q.length;
        // Write-only and shared: stores must reach the backing file, because the tests read
        // var/iav/overlay.buf back from the host side.
        void* p = platform_mmap(q.length, PROT_WRITE, MAP_SHARED, fd, q.offset);
        return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    int fd = -1;
};

TEST_F(SimBufferTest, BufferFileIsZeroFilledAndWritesLandInIt) {
    root.write_file("dev/iav", driver_config());
    uint32_t length = 0;
    uint8_t* p = map_buffer(&length);
    ASSERT_NE(p, nullptr);
    // The size that driver_config() describes; the backing file must be exactly as long.
    ASSERT_EQ(length, 2113536u);

    std::string file = root.read_file("var/iav/overlay.buf");
    ASSERT_EQ(file.size(), 2113536u);
    // find_first_not_of returns npos only when every byte of the file is zero.
    EXPECT_EQ(file.find_first_not_of('\0'), std::string::npos);

    // Written through a mapping asked for writing only, and read back.
    p[0] = 0x11;
    // Besides the first and last bytes, one byte well inside the buffer, away from both ends.
    p[6144 + 3] = 0x22;
    // The last byte shows that the whole reported length is mapped.
    p[length - 1] = 0x33;
    EXPECT_EQ(p[6144 + 3], 0x22);
    // Read again from the host file: the mapping is shared with it, not a private copy.
    file = root.read_file("var/iav/overlay.buf");
    EXPECT_EQ(static_cast<uint8_t>(file[0]), 0x11);
    EXPECT_EQ(static_cast<uint8_t>(file[6144 + 3]), 0x22);
    EXPECT_EQ(static_cast<uint8_t>(file[length - 1]), 0x33);
}

TEST_F(SimBufferTest, ContentOutlivesTheProcessThatWroteIt) {
    root.write_file("dev/iav", driver_config());
    uint32_t length = 0;
    uint8_t* p = map_buffer(&length);
    ASSERT_NE(p, nullptr);
    p[100] = 0x5A;

    // The driver state is dropped but the backing file stays, so the new mapping still holds 0x5A
    // at offset 100.
    sim_driver_reset();  // as if the daemon had exited and started again
    uint8_t* again = map_buffer(&length);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[100], 0x5A);
}

TEST_F(SimBufferTest, BufferSizeFollowsTheNodeFile) {
    // A size that need not be a whole number of pages; the unaligned death test below uses it too.
    root.write_file("dev/iav", "buffer_size 20000\n");
    uint32_t length = 0;
    uint8_t* p = map_buffer(&length);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(length, 20000u);
    EXPECT_EQ(root.read_file("var/iav/overlay.buf").size(), 20000u);
}

TEST_F(SimBufferTest, RefusesMappingsOutsideTheBuffer) {
    root.write_file("dev/iav", driver_config());
    fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    struct Case { size_t length; off_t offset; int flags; int err; };
    // Refused are a length one byte over the buffer, a zero length, a nonzero offset (even though
    // offset plus length fits inside the buffer) and flags without MAP_SHARED.
    const Case cases[] = {
        {2113537, 0, MAP_SHARED, EINVAL},
        {0, 0, MAP_SHARED, EINVAL},
        {4096, 4096, MAP_SHARED, EINVAL},
        {4096, 0, 0, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Cleared first, so a stale errno cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(platform_mmap(c.length, PROT_WRITE, c.flags, fd, c.offset), MAP_FAILED);
        EXPECT_EQ(errno, c.err);
    }
    errno = 0;
    // A bad descriptor is told apart from bad arguments by EBADF instead of EINVAL.
    EXPECT_EQ(platform_mmap(4096, PROT_WRITE, MAP_SHARED, -1, 0), MAP_FAILED);
    EXPECT_EQ(errno, EBADF);
}

using SimBufferDeathTest = SimBufferTest;

TEST_F(SimBufferDeathTest, WritePastEitherEndFaults) {
    root.write_file("dev/iav", driver_config());
    uint32_t length = 0;
    uint8_t* p = map_buffer(&length);
    ASSERT_NE(p, nullptr);
    // Volatile keeps the compiler from dropping the out-of-range stores that EXPECT_DEATH must
    // actually run.
    volatile uint8_t* v = p;
    EXPECT_DEATH(v[length] = 1, "");
    // With 4096-byte pages this is the last byte of the inaccessible page after the buffer.
    EXPECT_DEATH(v[length + 4095] = 1, "");
    // One byte before the start lands in the inaccessible page in front of the buffer.
    EXPECT_DEATH(v[-1] = 1, "");
}

TEST_F(SimBufferDeathTest, WritePastAnUnalignedEndFaultsFromTheNextPage) {
    root.write_file("dev/iav", "buffer_size 20000\n");
    uint32_t length = 0;
    uint8_t* p = map_buffer(&length);
    ASSERT_NE(p, nullptr);
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds the length up to a page multiple: with 4096-byte pages, 20000 gives 20480. Bytes
    // 20000 to 20479 share the last mapped page, so only next_page is expected to fault.
    size_t next_page = (length + page - 1) / page * page;
    volatile uint8_t* v = p;
    EXPECT_DEATH(v[next_page] = 1, "");
}

}  // namespace
