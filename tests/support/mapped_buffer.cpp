#include "support/mapped_buffer.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include "control/command_line.h"
#include "control/settings.h"
#include "overlay/bitmap_area.h"
#include "overlay/bmp_loader.h"
#include "overlay/fastosd_pass.h"
#include "overlay/glyph_sets.h"
#include "overlay/overlay_buffer.h"
#include "platform/platform.h"

bool map_sim_overlay(const TempSimRoot& root, const std::vector<std::string>& driver_lines) {
    // A pass re-arms the tick timer after its first submission; in a test
    // process nobody takes the timer's signal, so it must not end the process.
    signal(SIGALRM, SIG_IGN);
    root.write_file("dev/iav", driver_config(driver_lines));
    root.use_in_process();
    reset_settings_to_defaults();
    reset_command_line_state();
    reset_bitmap_areas();
    reset_fastosd_boxes();
    clear_font_resources();
    memset(overlay_inserts, 0, sizeof overlay_inserts);
    iav_fd = platform_open_driver("/dev/iav", O_RDWR);
    EXPECT_GE(iav_fd, 0);
    if (iav_fd < 0) return false;
    BufferQuery query{};
    query.buffer_id = kOverlayBufferId;
    EXPECT_EQ(platform_ioctl(iav_fd, IAV_IOC_QUERY_BUF, &query), 0);
    void* start = platform_mmap(query.length, PROT_WRITE, MAP_SHARED, iav_fd, query.offset);
    EXPECT_NE(start, MAP_FAILED);
    if (start == MAP_FAILED) return false;
    overlay_buffer = static_cast<uint8_t*>(start);
    overlay_buffer_size = query.length;
    stream_budget = compute_stream_budget(query.length);
    return true;
}

void unmap_sim_overlay() {
    struct itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    for (BmpItem& item : g_settings.bmp_items) release_bmp_item(&item);
    release_font_resources();
    reset_bitmap_areas();
    reset_fastosd_boxes();
    if (overlay_buffer != nullptr) munmap(overlay_buffer, overlay_buffer_size);
    overlay_buffer = nullptr;
    if (iav_fd >= 0) close(iav_fd);
    iav_fd = -1;
}
