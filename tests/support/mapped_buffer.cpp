// SPDX-License-Identifier: MIT

#include "support/mapped_buffer.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include "control/command_line.h"
#include "control/daemon_state.h"
#include "overlay/buffer/overlay_buffer.h"
#include "platform/platform.h"
#include "platform/sim/sim_driver.h"

// The driver file and STAMPEL_SIM_ROOT are put in place before the driver is opened under that
// root.
bool map_sim_overlay(const TempSimRoot& root, const std::vector<std::string>& driver_lines) {
    // A pass re-arms the tick timer after its first submission; in a test
    // process nobody takes the timer's signal, so it must not end the process.
    signal(SIGALRM, SIG_IGN);
    root.write_file("dev/iav", driver_config(driver_lines));
    root.use_in_process();
    reset_daemon_state();
    iav_fd = platform_open_driver("/dev/iav", O_RDWR);
    EXPECT_GE(iav_fd, 0);
    if (iav_fd < 0) return false;
    // Capturing keeps the mapping message out of the test output. The capture ends before the
    // result is checked.
    testing::internal::CaptureStdout();  // the mapping line
    const int mapped = overlay_buffer_map(iav_fd);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mapped, 0);
    return mapped == 0;
}

void select_streams(Stamp* stamp, const std::vector<int>& streams) {
    if (streams.empty()) return;
    std::string list;
    // Streams {1, 3} give the list "1,3", so argv reads stampel -s 1,3 and argc is 3, not counting
    // the terminating null.
    for (int s : streams) list += (list.empty() ? "" : ",") + std::to_string(s);
    std::string program = "stampel", option = "-s";
    // argv needs mutable char*, so the words live in local strings that outlast the parse.
    char* argv[] = {program.data(), option.data(), list.data(), nullptr};
    testing::internal::CaptureStdout();
    const int result = parse_command_line(3, argv, stamp);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << "-s " << list;
}

void unmap_sim_overlay() {
    // A zeroed itimerval disarms the tick timer before the buffer goes, so no later expiry arrives
    // after teardown.
    struct itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    if (overlay_buffer != nullptr) sim_unmap_buffer(overlay_buffer, overlay_buffer_size);
    if (iav_fd >= 0) close(iav_fd);
    reset_daemon_state();
}
