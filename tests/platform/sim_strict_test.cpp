// SPDX-License-Identifier: MIT
//
// The simulated driver refuses an overlay record that a careful driver would
// refuse, whole, with EINVAL and the reason in its log.
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/driver_records.h"
#include "platform/platform.h"
#include "sim_fixture.h"
#include "support/request_log.h"

namespace {

using SimStrictTest = SimTest;

// Stream 1 encodes 848 x 480 in the default 2 MiB buffer (slots of 256 KiB
// after the 16 KiB of colour tables); stream 2 is idle.
const std::vector<std::string> kStreams = {"stream 1 2 848 480", "stream 2 1 848 480"};
// Start of the data slot that lies one 256 KiB slot past the 16 KiB of colour tables, 278528; both
// areas of the good record take their rows from here, and the "areas in two slots" case refuses a
// record whose areas leave this one slot.
constexpr uint32_t kSlot1 = 16384 + 262144;

// Builds an enabled area whose total_size is pitch times height in 32 bits, for example 384 x 40 =
// 15360, with its colour table fixed at offset 2048.
OverlayArea area(uint16_t x, uint16_t y, uint16_t width, uint16_t pitch, uint16_t height, uint32_t data) {
    OverlayArea a{};
    a.enable = 1;
    a.width = width;
    a.pitch = pitch;
    a.height = height;
    a.total_size = static_cast<uint32_t>(pitch) * height;
    a.start_x = x;
    a.start_y = y;
    a.clut_offset = 2048;
    a.data_offset = data;
    return a;
}

// Two areas that pass every rule: one at the right edge, one at the bottom.
OverlayInsert good_record() {
    OverlayInsert r{};
    r.id = 1;
    r.enable = 1;
    // Touches the right edge exactly, 488 + 360 = 848, so widening it to its pitch of 384 breaks
    // only the frame rule, 488 + 384 = 872.
    r.areas[0] = area(488, 0, 360, 384, 40, kSlot1);
    // Touches the bottom exactly, 440 + 40 = 480, and its rows start right after area 0's 384 x 40
    // bytes, so the two neither overlap nor leave the slot.
    r.areas[1] = area(0, 440, 64, 64, 40, kSlot1 + 384 * 40);
    return r;
}

TEST_F(SimStrictTest, RefusesEveryBrokenRuleWithItsReason) {
    root.write_file("dev/iav", driver_config(kStreams));
    const int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);

    struct Case {
        const char* what;
        std::function<void(OverlayInsert&)> change;
        const char* reason;  // part of the logged reason; null: accepted
    };
    // Each case changes one thing in a fresh good record, so only one rule can fail: "overlap"
    // starts area 1 at row 36 of area 0's forty rows, "rows across two slots" starts area 1's 2560
    // bytes of rows 1280 bytes before the slot ends, and "rows past the buffer" does the same
    // against the end of the 2 MiB + 16 KiB buffer, 2113536.
    const Case cases[] = {
        {"good", [](OverlayInsert&) {}, nullptr},
        {"hidden record is not looked into", [](OverlayInsert& r) { r.enable = 0; r.areas[0].width = 999; }, nullptr},
        {"disabled area is not looked into", [](OverlayInsert& r) { r.areas[1] = OverlayArea{}; r.areas[1].width = 9; },
         nullptr},
        {"stream not encoding", [](OverlayInsert& r) { r.id = 2; }, "not encoding"},
        {"stream unknown", [](OverlayInsert& r) { r.id = 5; }, "not encoding"},
        {"past the right edge", [](OverlayInsert& r) { r.areas[0].width = 384; }, "leaves the 848x480 frame"},
        {"past the bottom", [](OverlayInsert& r) { r.areas[1].start_y = 444; }, "leaves the 848x480 frame"},
        {"width past pitch", [](OverlayInsert& r) { r.areas[1].width = 65; r.areas[1].start_x = 4; }, "larger than its pitch"},
        {"total size", [](OverlayInsert& r) { r.areas[1].total_size -= 64; }, "is not pitch"},
        {"unaligned rows", [](OverlayInsert& r) { r.areas[1].data_offset += 16; }, "not a multiple of 32"},
        {"rows past the buffer", [](OverlayInsert& r) { r.areas[1].data_offset = 2113536 - 64 * 20; },
         "outside one data slot"},
        {"rows in the colour tables", [](OverlayInsert& r) { r.areas[1].data_offset = 0; }, "outside one data slot"},
        {"rows across two slots", [](OverlayInsert& r) { r.areas[1].data_offset = kSlot1 + 262144 - 64 * 20; },
         "outside one data slot"},
        {"areas in two slots", [](OverlayInsert& r) { r.areas[1].data_offset += 262144; }, "not in the record's slot"},
        {"colour table", [](OverlayInsert& r) { r.areas[1].clut_offset = 16384 - 512; }, "colour-table region"},
        {"overlap", [](OverlayInsert& r) { r.areas[1].data_offset = kSlot1 + 384 * 36; }, "overlap"},
        {"size zero", [](OverlayInsert& r) { r.areas[1] = area(0, 0, 0, 0, 0, kSlot1 + 384 * 40); }, "size zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlayInsert record = good_record();
        c.change(record);
        // Cleared so that the EINVAL check below can only see what this call set.
        errno = 0;
        const int result = platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &record);
        // Every call appends one line, so the last set_overlay_insert line is the one for this
        // call; the whole log is read again each time.
        const LoggedRequest last = requests_named(read_request_log(root.path()), "set_overlay_insert").back();
        if (c.reason == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(last.result, 0);
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(last.result, -1);
        // A line without a refused field gives an empty string, which fails the find below and
        // prints what was logged.
        const std::string refused = last.fields().value("refused", std::string());
        EXPECT_NE(refused.find(c.reason), std::string::npos) << refused;
    }
}

TEST_F(SimStrictTest, StrictOffTakesWhatItIsGiven) {
    root.write_file("dev/iav", driver_config({"stream 1 2 848 480", "strict off"}));
    const int fd = platform_open_driver("/dev/iav", O_RDWR);
    ASSERT_GE(fd, 0);
    OverlayInsert record = good_record();
    // The kind of break the cases above refuse is taken once strict is off, and so is a total_size
    // of zero, which does not match pitch times height.
    record.areas[0].width = 384;  // past the right edge
    record.areas[1].total_size = 0;
    EXPECT_EQ(platform_ioctl(fd, IAV_IOC_SET_OVERLAY_INSERT, &record), 0);
}

}  // namespace
