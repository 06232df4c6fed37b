// SPDX-License-Identifier: MIT

#include "bench_camera.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "control/fastosd_pass.h"
#include "control/freetype_pass.h"
#include "control/tick_timer.h"
#include "core/resolutions.h"
#include "overlay/buffer/record_check.h"
#include "overlay/fastosd/fastosd_compose.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/freetype/freetype_compose.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/text/text_memory.h"
#include "platform/sim/sim_clock.h"
#include "request_log_line.h"
#include "support/fastosd_resources.h"
#include "support/mapped_buffer.h"
#include "text2bitmap.h"

namespace {

constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kCameraFont[] = "/etc/init.d/Qirel_Res/ttf/vector.ttf";
constexpr char kAdc[] = "sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw";
constexpr int kStream = 1;

// Reads the whole file into a string, in binary mode. A file that cannot be opened gives an empty
// string, which the constructor then writes as the camera's font.
std::string file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Fills the simulated root before anything reads it: camera properties, the ADC reading, glyph set
// 3 with the standard test glyphs, the 1080p icons and the host font at the camera's font path.
// Then it maps the overlay with one stream line. If mapping fails, ready_ is false and the
// short-circuit below skips the first pass.
BenchCamera::BenchCamera(bool freetype) : freetype_(freetype) {
    write_test_camera_properties(root_);
    root_.write_file(kAdc, "2400");
    write_test_glyph_set(root_, 3, standard_test_glyphs(16, 48));
    write_test_icons(root_, "osd_res_8bit_1920_1080");
    root_.write_file(kCameraFont, file_bytes(kHostFont));
    ready_ = map_sim_overlay(root_, {"stream 1 2 1920 1080"});
    select_streams(&stamp_, {kStream});
    // Pins the simulated clock at the start value. Each pass() moves it one second on before it
    // runs.
    sim_clock_fix(clock_);
    // FreeType mode points the stamp at the copied font, truncated to the size of font_path. It
    // also initialises the text library with kTextPixels before the first pass needs it.
    if (freetype_) {
        stamp_.mode = ComposeMode::kFreeType;
        snprintf(stamp_.font_path, sizeof stamp_.font_path, "%s", kCameraFont);
        text2bitmap_lib_init(&kTextPixels);
    }
    // The first pass loads everything; later ones are steady.
    ready_ = ready_ && pass() == 0;
    // Runs even when ready_ is false, so compose() always has a view to work on.
    refresh_view();
}

// Turns recompose_every_text off first, since benches switch it on and a later camera in the same
// process would inherit it. The overlay is unmapped only after the timer and the clock are
// released.
BenchCamera::~BenchCamera() {
    recompose_every_text(false);
    stop_tick_timer();
    sim_clock_release();
    unmap_sim_overlay();
}

// The second argument stays true until some pass has returned a positive result. After that,
// submitted_ never goes back to false. Any result of zero or more maps to 0, so callers cannot
// tell a submitting pass from an idle one. For example, a result of 1 sets submitted_ and returns
// 0.
int BenchCamera::pass() {
    sim_clock_fix(++clock_);
    const int result =
        freetype_ ? update_all_overlay(stamp_, !submitted_) : update_all_overlay_same_fastosd(stamp_, !submitted_);
    if (result > 0) submitted_ = true;
    return result < 0 ? -1 : 0;
}

// Neither the clock nor submitted_ changes here, even when the pass submits.
int BenchCamera::pass_same_second() {
    sim_clock_fix(clock_);
    const int result =
        freetype_ ? update_all_overlay(stamp_, !submitted_) : update_all_overlay_same_fastosd(stamp_, !submitted_);
    return result < 0 ? -1 : 0;
}

// Works in whole multiples of 86400 seconds of clock_. For example, clock_ 1797192005 with days 4
// gives 1797192005 / 86400 = 20800. Then (20800 + 4) * 86400 + 86399 = 1797551999, so the next
// pass() reaches 1797552000.
void BenchCamera::clock_before_midnight(int days) {
    constexpr long kDay = 86400;
    clock_ = (clock_ / kDay + days) * kDay + kDay - 1;
}

// The frame matches the single "stream 1 2 1920 1080" line mapped in the constructor. Each mode
// fills view_ through its own view function, and the fast-OSD one also takes the stream number.
void BenchCamera::refresh_view() {
    const FrameSize frame{1920, 1080};
    const int res_index = resolution_index(frame.width, frame.height);
    if (freetype_) {
        freetype_stream_view(stamp_, frame, res_index, &view_);
    } else {
        fastosd_stream_view(stamp_, kStream, frame, res_index, &view_);
    }
}

// Fast-OSD mode returns -1 when no glyph set is loaded for the 1080p index.
int BenchCamera::compose() {
    const TextLook look = text_look(stamp_);
    if (freetype_) {
        const FreeTypeFont font{stamp_.font_path, stamp_.config.outline_width};
        return compose_freetype_stream(kStream, view_, font, look);
    }
    const int res_index = resolution_index(1920, 1080);
    const FontResource* set = loaded_glyph_set(res_index);
    if (set == nullptr) return -1;
    return compose_fastosd_stream(kStream, view_, *set, res_index, look, 1920);
}

// Writes only into view_: clock_ is untouched. The hour is fixed at 20, and minutes and seconds
// come from second_. For example, second_ 65 gives "20:01:05", and after 3600 ticks the minutes
// wrap to 00 while the hour stays 20.
void BenchCamera::tick_time_text() {
    ++second_;
    TextView& time = view_.texts[kTextTime];
    snprintf(time.text, sizeof time.text, "20:%02d:%02d", second_ / 60 % 60, second_ % 60);
}

// The five text areas are 0 to 4 in FreeType mode and 7 to 11 in fast-OSD mode, all read from
// stream 1's insert record.
uint32_t BenchCamera::text_bytes() const {
    uint32_t total = 0;
    const int first = freetype_ ? 0 : 7;
    for (int a = first; a < first + 5; ++a) total += overlay_inserts[kStream].areas[a].total_size;
    return total;
}

// Uses the same base as text_bytes(), offset by kTextTime.
uint32_t BenchCamera::time_text_bytes() const {
    const int first = freetype_ ? 0 : 7;
    return overlay_inserts[kStream].areas[first + kTextTime].total_size;
}

// The pass after the sleep also moves the clock one second on.
void BenchCamera::settle() {
    usleep(60000);
    pass();
}

// The return value of truncate is not checked.
void BenchCamera::empty_request_log() { truncate(root_.host_path(kRequestLogPath).c_str(), 0); }
