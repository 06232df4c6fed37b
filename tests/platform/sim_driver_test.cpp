// SPDX-License-Identifier: MIT
//
// The simulated driver node: when it opens, what its requests answer, its
// fail rules and how it follows changes of its description file.
#include <cerrno>
#include <fcntl.h>
#include <time.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/driver_records.h"
#include "platform/platform.h"
#include "sim_fixture.h"
#include "support/request_log.h"

namespace {

using SimDriverTest = SimTest;

// Sends kIavStreamState for one stream id and returns the ioctl result. q.state is copied out even
// when the call fails, so callers see 0 unless the driver wrote a value.
int stream_state(int fd, uint32_t id, uint32_t* state) {
    StreamStateQuery q{};
    q.id = id;
    int r = platform_ioctl(fd, kIavStreamState, &q);
    *state = q.state;
    return r;
}

// Turns a kSim request id into one representative call with default arguments and returns 0 or -1
// as the driver answers. An id with no case gets -2, so it can be told apart from a real driver
// answer.
int call(int fd, int request) {
    switch (request) {
    case kSimCheckDisable: {
        IavCheckSetting c{};
        c.bytes[8] = 1;
        return platform_ioctl(fd, kIavCheckDisable, &c);
    }
    case kSimQueryBuf: {
        BufferQuery q{};
        q.buffer_id = kOverlayBufferId;
        return platform_ioctl(fd, IAV_IOC_QUERY_BUF, &q);
    }
    case kSimMmap:
        // The mmap result is reduced to the same 0 or -1 that the ioctl cases return.
        return platform_mmap(4096, PROT_WRITE, MAP_SHARED, fd, 0) == MAP_FAILED ? -1 : 0;
    case kSimStreamState: {
        uint32_t state = 0;
        return stream_state(fd, 0, &state);
    }
    case kSimStreamFormat: {
        StreamFormatQuery q{};
        return platform_ioctl(fd, kIavStreamFormat, &q);
    }
    case kSimSetOverlayInsert: {
        OverlayInsert o{};
        return platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &o);
    }
    }
    return -2;
}

TEST_F(SimDriverTest, OpensOnlyWhileTheNodeFileExists) {
    errno = 0;
    // No node file under the root yet, so the open fails with ENOENT.
    EXPECT_EQ(platform_open_driver("/dev/iav", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);

    root.write_file("dev/iav", driver_config());
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    EXPECT_GE(fd, 0);

    // Both opens are logged, the failed one with its errno and the successful one with the path it
    // asked for.
    std::vector<LoggedRequest> opens = requests_named(read_request_log(root.path()), "open");
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].result, -1);
    EXPECT_EQ(opens[0].number("errno"), ENOENT);
    EXPECT_EQ(opens[1].result, 0);
    EXPECT_NE(opens[1].line.find("\"path\":\"/dev/iav\""), std::string::npos) << opens[1].line;
}

TEST_F(SimDriverTest, FailOpenRefusesTheFirstOpensWithENXIO) {
    // "fail open 2" refuses exactly the first two opens with ENXIO; the third and fourth succeed.
    root.write_file("dev/iav", driver_config({"fail open 2"}));
    for (int attempt = 0; attempt < 2; ++attempt) {
        errno = 0;
        EXPECT_EQ(platform_open_driver("/dev/iav", O_RDWR), -1);
        EXPECT_EQ(errno, ENXIO);
    }
    EXPECT_GE(platform_open_driver("/dev/iav", O_RDWR), 0);
    EXPECT_GE(platform_open_driver("/dev/iav", O_RDWR), 0);
}

TEST_F(SimDriverTest, AnswersStreamQueriesFromTheNodeFile) {
    root.write_file("dev/iav", driver_config({"stream 1 2 1920 1080", "stream 3 1 640 360"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);

    BufferQuery q{};
    q.buffer_id = kOverlayBufferId;
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_QUERY_BUF, &q), 0);
    EXPECT_EQ(q.length, 2113536u);
    EXPECT_EQ(q.offset, 0u);

    struct Case { uint32_t id, state, width, height; };
    // Ids 0 and 7 are not described, and they answer successfully with state, width and height all
    // zero instead of an error.
    const Case cases[] = {{1, 2, 1920, 1080}, {3, 1, 640, 360}, {0, 0, 0, 0}, {7, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        uint32_t state = 99;
        ASSERT_EQ(stream_state(fd, c.id, &state), 0);
        EXPECT_EQ(state, c.state);
        StreamFormatQuery f;
        // Filled with 0xEE so that any zero read back must have been written by the driver.
        memset(&f, 0xEE, sizeof f);
        f.id = c.id;
        ASSERT_EQ(platform_ioctl(fd, kIavStreamFormat, &f), 0);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
    }
}

TEST_F(SimDriverTest, RefusesWhatNoDriverWouldAccept) {
    root.write_file("dev/iav", driver_config());
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);

    OverlayInsert o{};
    errno = 0;
    // A request code the driver does not know gets ENOTTY and is logged under "unknown" with its
    // code in hex.
    EXPECT_EQ(platform_ioctl(fd, 0xC0045699UL, &o), -1);
    EXPECT_EQ(errno, ENOTTY);

    BufferQuery q{};
    q.buffer_id = 3;  // only the overlay buffer exists
    errno = 0;
    EXPECT_EQ(platform_ioctl(fd, IAV_IOC_QUERY_BUF, &q), -1);
    EXPECT_EQ(errno, EINVAL);

    errno = 0;
    // A null argument pointer is refused with EFAULT before the request is handled.
    EXPECT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);

    errno = 0;
    EXPECT_EQ(platform_ioctl(-1, IAV_IOC_SET_OVERLAY_INSERT, &o), -1);
    EXPECT_EQ(errno, EBADF);

    // Some other open file is no driver.
    int other = open(root.host_path("dev/iav").c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    errno = 0;
    EXPECT_EQ(platform_ioctl(other, IAV_IOC_SET_OVERLAY_INSERT, &o), -1);
    EXPECT_EQ(errno, ENOTTY);
    close(other);

    // Only the one unrecognised code is logged as "unknown"; the other refusals above are not.
    std::vector<LoggedRequest> log = read_request_log(root.path());
    std::vector<LoggedRequest> unknown = requests_named(log, "unknown");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_NE(unknown[0].line.find("\"code\":\"0xC0045699\""), std::string::npos) << unknown[0].line;
    EXPECT_EQ(unknown[0].number("errno"), ENOTTY);
}

TEST_F(SimDriverTest, FailRuleStartsAfterTheGivenSuccesses) {
    struct Case { int request; int after; };
    // Each request with a different number of successes allowed before its fail rule starts.
    const Case cases[] = {
        {kSimCheckDisable, 0}, {kSimQueryBuf, 1}, {kSimMmap, 1}, {kSimStreamState, 2},
        {kSimStreamFormat, 0}, {kSimSetOverlayInsert, 3},
    };
    for (const Case& c : cases) {
        // The rule text uses sim_request_name, so it spells each request as the node-file parser
        // expects.
        std::string rule = std::string("fail ") + sim_request_name(c.request) + " " + std::to_string(c.after);
        SCOPED_TRACE(rule);
        // Reset between cases so that success counts from the previous rule do not carry over.
        sim_driver_reset();
        root.write_file("dev/iav", driver_config({rule}));
        int fd = platform_open_driver("/dev/iav", O_RDWR);
        ASSERT_GE(fd, 0);
        // after + 2 calls: with after 3, calls 0 to 2 succeed and calls 3 and 4 fail with EIO,
        // which shows the rule keeps failing once it starts.
        for (int i = 0; i < c.after + 2; ++i) {
            SCOPED_TRACE(i);
            errno = 0;
            int r = call(fd, c.request);
            if (i < c.after) {
                EXPECT_EQ(r, 0);
            } else {
                EXPECT_EQ(r, -1);
                EXPECT_EQ(errno, EIO);
            }
        }
        // Other requests are not touched by the rule.
        int other = c.request == kSimStreamFormat ? kSimStreamState : kSimStreamFormat;
        EXPECT_EQ(call(fd, other), 0);
    }
}

TEST_F(SimDriverTest, FailRuleWithoutCountFailsFromTheFirstCall) {
    root.write_file("dev/iav", driver_config({"fail set_overlay_insert"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_EQ(call(fd, kSimSetOverlayInsert), -1);
    EXPECT_EQ(errno, EIO);
}

TEST_F(SimDriverTest, DelayRuleSlowsOnlyItsRequest) {
    // Only stream_state is delayed by 300 ms; stream_format on the same descriptor must stay fast.
    root.write_file("dev/iav", driver_config({"stream 1 2 64 32", "delay stream_state 300"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    struct timespec a, b, c;
    clock_gettime(CLOCK_MONOTONIC, &a);
    EXPECT_EQ(call(fd, kSimStreamState), 0);
    clock_gettime(CLOCK_MONOTONIC, &b);
    EXPECT_EQ(call(fd, kSimStreamFormat), 0);
    clock_gettime(CLOCK_MONOTONIC, &c);
    const auto ms = [](const timespec& from, const timespec& to) {
        // Converts the difference between two monotonic readings into milliseconds.
        return (to.tv_sec - from.tv_sec) * 1000.0 + (to.tv_nsec - from.tv_nsec) / 1e6;
    };
    // A delay far above what a busy machine adds to an undelayed request.
    EXPECT_GE(ms(a, b), 300.0);
    EXPECT_LT(ms(b, c), 300.0);
}

TEST_F(SimDriverTest, FollowsTheNodeFileWhileOpen) {
    root.write_file("dev/iav", driver_config({"stream 1 0 1920 1080"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    uint32_t state = 99;
    ASSERT_EQ(stream_state(fd, 1, &state), 0);
    EXPECT_EQ(state, 0u);

    // Rewritten while the descriptor is open; the next request sees the new state.
    root.write_file("dev/iav", driver_config({"stream 1 2 1920 1080"}));
    ASSERT_EQ(stream_state(fd, 1, &state), 0);
    EXPECT_EQ(state, 2u);

    // Down again within one tick of a coarse file system clock: same size,
    // same mtime. The content still counts.
    struct stat before;
    ASSERT_EQ(stat(root.host_path("dev/iav").c_str(), &before), 0);
    root.write_file("dev/iav", driver_config({"stream 1 0 1920 1080"}));
    // Restores the earlier times so that size and mtime both match the previous content; the
    // driver must compare content, not only stat data.
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, root.host_path("dev/iav").c_str(), times, 0), 0);
    ASSERT_EQ(stream_state(fd, 1, &state), 0);
    EXPECT_EQ(state, 0u);

    // A fail rule added while running applies from the next request.
    root.write_file("dev/iav", driver_config({"stream 1 2 1920 1080", "fail stream_state"}));
    errno = 0;
    EXPECT_EQ(stream_state(fd, 1, &state), -1);
    EXPECT_EQ(errno, EIO);

    // The node removed under an open descriptor: the driver keeps its last view.
    root.remove("dev/iav");
    // After the removal, stream_format still answers from the last content read. The fail rule in
    // that content covers only stream_state.
    EXPECT_EQ(call(fd, kSimStreamFormat), 0);
}

TEST_F(SimDriverTest, MalformedLineFailsWithEINVALAndNamesTheLine) {
    struct Case { const char* line; const char* why; };
    // Each malformed line with the explanation the error text must contain.
    const Case cases[] = {
        {"buffer_size", "buffer_size takes one number"},
        {"buffer_size -1", "is not a number"},
        {"buffer_size 4294967296", "is not a number"},
        {"buffer_size 0x100", "is not a number"},
        {"stream 1 2 64", "stream takes ID STATE WIDTH HEIGHT"},
        {"stream 1 2 64 x", "must be numbers"},
        {"fail", "fail takes REQUEST [AFTER]"},
        {"fail frobnicate", "unknown request \"frobnicate\""},
        {"fail open 1 2", "fail takes REQUEST [AFTER]"},
        {"fail open many", "is not a number"},
        {"strem 1 2 64 32", "unknown keyword \"strem\""},
        {"delay stream_state", "delay takes REQUEST MILLISECONDS"},
        {"delay stream_state 60001", "is not a number of milliseconds"},
        {"delay nothing 5", "unknown request \"nothing\""},
        {"log", "log takes on or off"},
        {"log quiet", "log takes on or off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        sim_driver_reset();
        // Line 3: after the buffer line and a comment line.
        root.write_file("dev/iav", std::string("buffer_size 2113536\n# comment\n") + c.line + "\n");
        testing::internal::CaptureStderr();
        errno = 0;
        int fd = platform_open_driver("/dev/iav", O_RDWR);
        int err = errno;
        // The captured text is taken before any check, so a failing expectation cannot leave
        // stderr captured.
        std::string err_text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(err, EINVAL);
        EXPECT_NE(err_text.find("/dev/iav line 3: "), std::string::npos) << err_text;
        EXPECT_NE(err_text.find(c.why), std::string::npos) << err_text;
    }
}

TEST_F(SimDriverTest, MalformedFileWrittenWhileOpenFailsRequestsUntilFixed) {
    root.write_file("dev/iav", driver_config({"stream 1 2 64 32"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);

    // A fifth field makes the stream line malformed.
    root.write_file("dev/iav", "stream 1 2 64 32 extra\n");
    testing::internal::CaptureStderr();
    uint32_t state = 0;
    errno = 0;
    EXPECT_EQ(stream_state(fd, 1, &state), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(stream_state(fd, 1, &state), -1);
    EXPECT_EQ(errno, EINVAL);
    // Two failing requests but one message: the report is tied to the bad content, not to each
    // request.
    std::string err_text = testing::internal::GetCapturedStderr();
    // Reported once for the one bad content, not once per request.
    EXPECT_EQ(err_text, "sim driver: /dev/iav line 1: stream takes ID STATE WIDTH HEIGHT\n");

    // A trailing comment after the fields is accepted, and requests succeed again.
    root.write_file("dev/iav", "stream 1 2 64 32 # fixed\n");
    EXPECT_EQ(stream_state(fd, 1, &state), 0);
    EXPECT_EQ(state, 2u);
}

TEST_F(SimDriverTest, CommentsBlankLinesAndLaterLinesWin) {
    // Comments, blank lines, leading spaces, tabs and a CRLF ending are all accepted. For repeated
    // keys the later line wins: buffer_size 30000 replaces 20000, and stream 2 ends with state 1.
    root.write_file("dev/iav",
                    "# camera under test\n\n  buffer_size 20000 # small\n\tstream 2 2 64 32\r\n"
                    "stream 2 1 128 64\nbuffer_size 30000\n");
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    BufferQuery q{};
    q.buffer_id = kOverlayBufferId;
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_QUERY_BUF, &q), 0);
    EXPECT_EQ(q.length, 30000u);
    uint32_t state = 0;
    ASSERT_EQ(stream_state(fd, 2, &state), 0);
    EXPECT_EQ(state, 1u);
}

}  // namespace
