// SPDX-License-Identifier: MIT
//
// The request log: one line per driver call, fields decoded from the raw
// record bytes at the driver's offsets.
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <chrono>

#include "platform/driver_records.h"
#include "platform/platform.h"
#include "sim_fixture.h"
#include "support/request_log.h"

namespace {

using SimRequestLogTest = SimTest;

TEST_F(SimRequestLogTest, LogsEveryCallInOrderWithResults) {
    root.write_file("dev/iav", driver_config({"stream 2 2 1280 720", "fail stream_format"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);

    IavCheckSetting check{};
    check.bytes[8] = 1;
    check.bytes[39] = 0xAB;
    ASSERT_EQ(platform_ioctl(fd, kIavCheckDisable, &check), 0);
    BufferQuery query{};
    query.buffer_id = kOverlayBufferId;
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_QUERY_BUF, &query), 0);
    ASSERT_NE(platform_mmap(query.length, PROT_WRITE, MAP_SHARED, fd, query.offset), MAP_FAILED);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    StreamStateQuery state{};
    state.id = 2;
    ASSERT_EQ(platform_ioctl(fd, kIavStreamState, &state), 0);
    StreamFormatQuery format{};
    format.id = 2;
    ASSERT_EQ(platform_ioctl(fd, kIavStreamFormat, &format), -1);

    std::vector<LoggedRequest> log = read_request_log(root.path());
    ASSERT_EQ(log.size(), 6u);
    const char* names[] = {"open", "check_disable", "query_buf", "mmap", "stream_state", "stream_format"};
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(log[i].line);
        EXPECT_EQ(log[i].request, names[i]);
        EXPECT_EQ(log[i].number("seq"), long(i + 1));
        EXPECT_EQ(log[i].line.rfind("{\"seq\":", 0), 0u);
    }
    // Milliseconds since the driver was first opened: reading the driver file
    // before the first line may take a few of them (many more under emulation
    // on a busy machine), so the pause before the stream query is long.
    EXPECT_GE(log[0].number("t_ms"), 0);
    EXPECT_LT(log[0].number("t_ms"), 200);
    EXPECT_GE(log[4].number("t_ms"), 200);
    EXPECT_GE(log[4].number("t_ms"), log[3].number("t_ms"));

    EXPECT_NE(log[1].line.find("\"hex\":\"0000000000000000010000000000000000000000000000000000000000000000"
                               "00000000000000ab\""),
              std::string::npos);
    EXPECT_EQ(log[2].number("buffer_id"), 4);
    EXPECT_EQ(log[2].number("length"), 2113536);
    EXPECT_EQ(log[2].number("offset"), 0);
    EXPECT_EQ(log[3].number("length"), 2113536);
    EXPECT_EQ(log[4].number("id"), 2);
    EXPECT_EQ(log[4].number("state"), 2);
    EXPECT_EQ(log[4].result, 0);
    EXPECT_EQ(log[4].number("errno"), 0);
    EXPECT_EQ(log[5].number("id"), 2);
    EXPECT_EQ(log[5].result, -1);
    EXPECT_EQ(log[5].number("errno"), EIO);
}

TEST_F(SimRequestLogTest, DecodesOverlayInsertFromItsBytes) {
    // Numbers no driver would take: the strict checks are off.
    root.write_file("dev/iav", driver_config({"strict off"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);

    // Every field distinct and wider than a byte where it can be, so that a
    // wrong offset or byte order shows as a wrong number.
    OverlayInsert insert{};
    insert.id = 0x01020305;
    insert.enable = 0x81;
    for (int i = 0; i < kOverlayAreaCount; ++i) {
        OverlayArea& a = insert.areas[i];
        a.enable = static_cast<uint16_t>(i % 2);
        a.width = static_cast<uint16_t>(0x0100 + i);
        a.pitch = static_cast<uint16_t>(0x0200 + i);
        a.height = static_cast<uint16_t>(0x0300 + i);
        a.total_size = 0x04050600u + i;
        a.start_x = static_cast<uint16_t>(0x0700 + i);
        a.start_y = static_cast<uint16_t>(0x0800 + i);
        a.clut_offset = 0x090A0B00u + i;
        a.data_offset = 0x0C0D0E00u + i;
    }
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &insert), 0);

    std::vector<LoggedRequest> inserts = requests_named(read_request_log(root.path()), "set_overlay_insert");
    ASSERT_EQ(inserts.size(), 1u);
    const LoggedRequest& r = inserts[0];
    EXPECT_EQ(r.number("id"), 0x01020305);
    EXPECT_EQ(r.number("enable"), 0x81);
    for (int i = 0; i < kOverlayAreaCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.area_number(i, "enable"), i % 2);
        EXPECT_EQ(r.area_number(i, "width"), 0x0100 + i);
        EXPECT_EQ(r.area_number(i, "pitch"), 0x0200 + i);
        EXPECT_EQ(r.area_number(i, "height"), 0x0300 + i);
        EXPECT_EQ(r.area_number(i, "total_size"), 0x04050600L + i);
        EXPECT_EQ(r.area_number(i, "start_x"), 0x0700 + i);
        EXPECT_EQ(r.area_number(i, "start_y"), 0x0800 + i);
        EXPECT_EQ(r.area_number(i, "clut_offset"), 0x090A0B00L + i);
        EXPECT_EQ(r.area_number(i, "data_offset"), 0x0C0D0E00L + i);
    }
    EXPECT_EQ(r.area_number(12, "enable"), -1);  // exactly twelve areas
}

// The log keeps each area's text while its bytes stay the same: a record of
// the same stream that changes one field, clears an area or fills a cleared
// one must still be logged as sent, field by field.
TEST_F(SimRequestLogTest, ReloggedAreasFollowEveryChangeOfTheirBytes) {
    // Records no driver would take (no stream 1 is encoding): checks off.
    root.write_file("dev/iav", driver_config({"strict off"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    OverlayInsert insert{};
    insert.id = 1;
    insert.enable = 1;
    insert.areas[0] = OverlayArea{1, 96, 96, 48, 4608, 32, 32, 0, 540672};
    insert.areas[1] = OverlayArea{1, 64, 64, 32, 2048, 200, 40, 1024, 600000};
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &insert), 0);
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &insert), 0);  // the same again
    insert.areas[0].data_offset = 700000;                                 // one field moves
    insert.areas[1] = OverlayArea{};                                      // an area cleared
    insert.areas[5] = OverlayArea{1, 16, 16, 8, 128, 4, 6, 2048, 800000};  // a cleared one filled
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &insert), 0);
    insert.id = 9;  // another stream that shares the first one's cache slot
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &insert), 0);

    std::vector<LoggedRequest> inserts = requests_named(read_request_log(root.path()), "set_overlay_insert");
    ASSERT_EQ(inserts.size(), 4u);
    // The same record twice: the same line but for the sequence number and time.
    auto from_request = [](const std::string& line) { return line.substr(line.find("\"request\"")); };
    EXPECT_EQ(from_request(inserts[0].line), from_request(inserts[1].line));
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inserts[i].area_number(0, "data_offset"), 540672);
        EXPECT_EQ(inserts[i].area_number(1, "start_x"), 200);
        EXPECT_EQ(inserts[i].area_number(5, "enable"), 0);
    }
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inserts[i].number("id"), i == 2 ? 1 : 9);
        EXPECT_EQ(inserts[i].area_number(0, "data_offset"), 700000);
        EXPECT_EQ(inserts[i].area_number(0, "width"), 96);
        for (const char* field : {"enable", "width", "start_x", "data_offset"}) EXPECT_EQ(inserts[i].area_number(1, field), 0);
        EXPECT_EQ(inserts[i].area_number(5, "data_offset"), 800000);
        EXPECT_EQ(inserts[i].area_number(5, "start_y"), 6);
    }
}

// With `log off` the driver answers as before and writes nothing; the lines
// start again, numbered on, once the file turns it back on.
TEST_F(SimRequestLogTest, LogOffWritesNothingUntilTurnedOnAgain) {
    root.write_file("var/iav/requests.log", "{\"seq\":1,\"request\":\"stale\"}\n");
    root.write_file("dev/iav", driver_config({"stream 2 2 1280 720", "log off"}));
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    StreamStateQuery state{};
    state.id = 2;
    ASSERT_EQ(platform_ioctl(fd, kIavStreamState, &state), 0);
    EXPECT_EQ(state.state, 2u);
    OverlayInsert hidden{};
    hidden.id = 2;
    ASSERT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &hidden), 0);
    EXPECT_TRUE(read_request_log(root.path()).empty());

    root.write_file("dev/iav", driver_config({"stream 2 2 1280 720", "log on"}));
    state = StreamStateQuery{};
    state.id = 2;
    ASSERT_EQ(platform_ioctl(fd, kIavStreamState, &state), 0);
    std::vector<LoggedRequest> log = read_request_log(root.path());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].request, "stream_state");
    EXPECT_EQ(log[0].number("seq"), 1);
    EXPECT_EQ(log[0].number("state"), 2);
}

TEST_F(SimRequestLogTest, FirstOpenOfAProcessStartsAFreshLog) {
    root.write_file("var/iav/requests.log", "{\"seq\":1,\"request\":\"stale\"}\n");
    root.write_file("dev/iav", driver_config());
    ASSERT_GE(platform_open_driver("/dev/iav", O_RDWR), 0);
    ASSERT_GE(platform_open_driver("/dev/iav", O_RDWR), 0);
    std::vector<LoggedRequest> log = read_request_log(root.path());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].request, "open");
    EXPECT_EQ(log[1].number("seq"), 2);
}

}  // namespace
