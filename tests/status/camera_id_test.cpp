// SPDX-License-Identifier: MIT

#include "status/camera_id.h"

#include <string>

#include "status_fixture.h"

namespace {

class CameraIdTest : public StatusTest {};

// The id as the first read gave it (a later call reads nothing).
std::string camera_text() { return read_camera_id(); }

// reset_daemon_state before each case lets the property be read again; up to 254 characters are
// kept and a longer first word is cut there, while an empty or blank property leaves the earlier
// text, ZEBU, in place.
TEST_F(CameraIdTest, ReadsTheFirstWordBoundedToTheField) {
    struct Case { const char* why; std::string property; std::string text; };
    const Case cases[] = {
        {"word with its NUL", std::string("CAM01\0", 6), "CAM01"},
        {"two words", "CAM01 SPARE\n", "CAM01"},
        {"leading blanks", "  \n\tCAM02\n", "CAM02"},
        {"exactly 254 characters", std::string(254, 'A'), std::string(254, 'A')},
        {"longer word is cut", std::string(254, 'B') + "CDEF tail", std::string(254, 'B')},
        {"no word keeps the text", "", "ZEBU"},
        {"only blanks keep the text", " \n ", "ZEBU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_daemon_state();
        root.write_file("proc/device-tree/kx_camraidstr", c.property);
        // A property that opens prints nothing, whatever it holds.
        const std::string out = captured_stdout([] { read_camera_id(); });
        EXPECT_EQ(out, "");
        EXPECT_EQ(camera_text(), c.text);
    }
}

// The second write is never seen: after the first read, later calls read nothing.
TEST_F(CameraIdTest, ReadsOnlyOnce) {
    root.write_file("proc/device-tree/kx_camraidstr", "FIRST");
    captured_stdout([] { read_camera_id(); });
    root.write_file("proc/device-tree/kx_camraidstr", "SECOND");
    captured_stdout([] { read_camera_id(); });
    EXPECT_EQ(camera_text(), "FIRST");
}

// Without the file the message is printed once and the text stays ZEBU; a file that appears later
// is not read.
TEST_F(CameraIdTest, MissingPropertyIsReportedOnceAndKeepsTheText) {
    std::string out = captured_stdout([] { read_camera_id(); });
    EXPECT_EQ(out, "****Open /proc/device-tree/kx_camraidstr error\n");
    EXPECT_EQ(camera_text(), "ZEBU");
    root.write_file("proc/device-tree/kx_camraidstr", "LATE");
    out = captured_stdout([] { read_camera_id(); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(camera_text(), "ZEBU");
}

}  // namespace
