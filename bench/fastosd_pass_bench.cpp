// One same-as-fast-OSD pass for one 1920 x 1080 stream, after the first pass
// (so the bitmaps and boxes only count their sizes and the texts are rebuilt).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "control/command_line.h"
#include "control/fastosd_update.h"
#include "core/settings.h"
#include "support/fastosd_resources.h"
#include "support/mapped_buffer.h"

namespace {

void BM_FastOsdPass1080p(benchmark::State& state) {
    TempSimRoot root;
    write_test_camera_properties(root);
    write_test_glyph_set(root, 3, standard_test_glyphs(16, 48));
    write_test_icons(root, "osd_res_8bit_1920_1080");
    if (!map_sim_overlay(root, {"stream 1 2 1920 1080"})) {
        state.SkipWithError("cannot map the simulated buffer");
        return;
    }
    select_streams({1});
    if (update_all_overlay_same_fastosd() != 0) state.SkipWithError("first pass failed");
    for (auto _ : state) benchmark::DoNotOptimize(update_all_overlay_same_fastosd());
    unmap_sim_overlay();
}
BENCHMARK(BM_FastOsdPass1080p)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
