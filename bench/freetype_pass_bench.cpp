// One FreeType-mode pass for one 1920 x 1080 stream, after the first pass:
// the bitmaps only count their sizes, the five texts are rendered afresh
// from the TrueType font, and the record is submitted.
//
// The pass prints a line of its own on every run (the clock it shows), so
// standard output goes to /dev/null and the results to standard error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "control/command_line.h"
#include "control/freetype_update.h"
#include "control/tick_timer.h"
#include "core/settings.h"
#include "support/fastosd_resources.h"
#include "support/mapped_buffer.h"
#include "text2bitmap.h"

namespace {

constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kCameraFont[] = "/etc/init.d/Qirel_Res/ttf/vector.ttf";

std::string file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_FreeTypePass1080p(benchmark::State& state) {
    TempSimRoot root;
    write_test_camera_properties(root);
    root.write_file("sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw", "2500");
    const std::string font = file_bytes(kHostFont);
    if (font.empty()) {
        state.SkipWithError("no DejaVu Sans font (fonts-dejavu-core)");
        return;
    }
    root.write_file(kCameraFont, font);
    write_test_icons(root, "osd_res_8bit_1920_1080");
    if (!map_sim_overlay(root, {"stream 1 2 1920 1080"})) {
        state.SkipWithError("cannot map the simulated buffer");
        return;
    }
    g_settings.flag_linuxosd_same_fastosd = 0;
    for (TextItem& item : g_settings.text_items) snprintf(item.font_path, sizeof item.font_path, "%s", kCameraFont);
    select_streams({1});
    text2bitmap_lib_init(&g_settings.text_pixel_type);

    if (update_all_overlay() != 0) state.SkipWithError("first pass failed");
    for (auto _ : state) benchmark::DoNotOptimize(update_all_overlay());

    stop_tick_timer();
    text2bitmap_lib_deinit();
    unmap_sim_overlay();
}
BENCHMARK(BM_FreeTypePass1080p)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
