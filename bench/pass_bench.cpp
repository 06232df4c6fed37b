// SPDX-License-Identifier: MIT
//
// One 1920 x 1080 stream's passes next to what they are measured against, in
// one binary and one run (these machines are noisy, so only ratios within a
// run mean anything):
//
//   memcpy of the time area's rows                    the floor of a same-as-fast-OSD pass
//                                                     where only the time changed
//   FreeType loading and rendering the five texts'   what the FreeType mode would cost
//     glyphs, nothing kept                            without its glyph cache
//   SDL_ttf rendering, shaded, the five texts or      a text library with its own glyph cache,
//     the time text alone                             on the same work as the pass
//
// The ratios come from the project and its anchor timed in one loop, in
// alternating batches (interleaved.h): the median of the rounds' ratios and
// the spread of their middle half. Google Benchmark lists each case alone
// before, for the absolute times and, for whole passes with their driver
// requests, the heap allocations, counted by this program's own malloc
// (which FreeType and the C++ runtime use too).
//
// The passes print their own lines, so standard output goes to /dev/null and
// the results to standard error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "alloc_counter.h"
#include "bench_camera.h"
#include "interleaved.h"
#include "sdl_ttf_anchor.h"
#include "overlay/text/text_memory.h"

namespace {

constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kPixelSize = 32;

void count_allocations(benchmark::State& state, long before) {
    const double total = static_cast<double>(heap_allocations() - before);
    state.counters["allocs"] = total;
    state.counters["allocs_per_pass"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

// ---- The anchors.

void BM_MemcpyTimeRows(benchmark::State& state) {
    BenchCamera camera(false);
    const uint32_t bytes = camera.time_text_bytes();
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = bytes;
}

// The five texts' glyphs loaded and rendered by FreeType, nothing kept.
struct RawFreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool open() {
        return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kHostFont, 0, &face) == 0 &&
               FT_Set_Pixel_Sizes(face, kPixelSize, 0) == 0;
    }
    void render_all() {
        for (const char* text : kBenchTexts) {
            for (const char* c = text; *c != '\0'; ++c) {
                FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_NO_BITMAP);
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
    }
    ~RawFreeType() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

void BM_FreeTypeRawGlyphs(benchmark::State& state) {
    RawFreeType raw;
    if (!raw.open()) return state.SkipWithError("FreeType cannot open DejaVu Sans");
    for (auto _ : state) raw.render_all();
}

void BM_SdlTtfAllTexts(benchmark::State& state) {
    SdlTtfAnchor anchor;
    if (!anchor.open()) return state.SkipWithError("no SDL_ttf in this build");
    for (auto _ : state) anchor.render_all();
}

void BM_SdlTtfTimeText(benchmark::State& state) {
    SdlTtfAnchor anchor;
    if (!anchor.open()) return state.SkipWithError("no SDL_ttf in this build");
    for (auto _ : state) anchor.render_time();
}

// ---- The passes.

// FreeType mode, every text rendered again (as when they all changed).
void BM_FreeTypeComposeAllTexts(benchmark::State& state) {
    BenchCamera camera(true);
    if (!camera.ready()) return state.SkipWithError("no camera");
    recompose_every_text(true);
    for (auto _ : state) benchmark::DoNotOptimize(camera.compose());
}

// FreeType mode, only the time changed since the last pass (every second).
void BM_FreeTypeComposeTimeChanged(benchmark::State& state) {
    BenchCamera camera(true);
    if (!camera.ready()) return state.SkipWithError("no camera");
    for (auto _ : state) {
        camera.tick_time_text();
        benchmark::DoNotOptimize(camera.compose());
    }
}

// Same-as-fast-OSD mode, only the time changed since the last pass.
void BM_FastOsdComposeTimeChanged(benchmark::State& state) {
    BenchCamera camera(false);
    if (!camera.ready()) return state.SkipWithError("no camera");
    for (auto _ : state) {
        camera.tick_time_text();
        benchmark::DoNotOptimize(camera.compose());
    }
}

// Whole steady passes with their driver requests: allocations.
void whole_passes(benchmark::State& state, bool freetype) {
    BenchCamera camera(freetype);
    if (!camera.ready()) return state.SkipWithError("no camera");
    // A minute of passes: every digit has been drawn once (the glyph cache
    // fills as characters first appear), then the steady state.
    for (int warm = 0; warm < 60; ++warm) camera.pass();
    camera.settle();
    const long before = heap_allocations();
    for (auto _ : state) benchmark::DoNotOptimize(camera.pass());
    count_allocations(state, before);
}
void BM_FreeTypeWholePass(benchmark::State& state) { whole_passes(state, true); }
void BM_FastOsdWholePass(benchmark::State& state) { whole_passes(state, false); }

// Five repetitions each, their median compared, all in microseconds.
#define STAMPEL_BENCH(fn) BENCHMARK(fn)->Repetitions(5)->MinTime(0.2)->Unit(benchmark::kMicrosecond)
STAMPEL_BENCH(BM_MemcpyTimeRows);
STAMPEL_BENCH(BM_SdlTtfAllTexts);
STAMPEL_BENCH(BM_SdlTtfTimeText);
STAMPEL_BENCH(BM_FreeTypeRawGlyphs);
STAMPEL_BENCH(BM_FreeTypeComposeAllTexts);
STAMPEL_BENCH(BM_FreeTypeComposeTimeChanged);
STAMPEL_BENCH(BM_FastOsdComposeTimeChanged);
STAMPEL_BENCH(BM_FreeTypeWholePass);
STAMPEL_BENCH(BM_FastOsdWholePass);

// Keeps every run's counters, for the allocation figures.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            for (const auto& counter : run.counters) counters[run.run_name.function_name][counter.first] = counter.second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double counter(const std::string& name, const std::string& counter_name) const {
        auto it = counters.find(name);
        if (it == counters.end()) return -1;
        auto c = it->second.find(counter_name);
        return c == it->second.end() ? -1 : static_cast<double>(c->second);
    }

private:
    std::map<std::string, std::map<std::string, benchmark::Counter>> counters;
};

// One line: the median ratio, the middle half of the rounds, the target.
void print_ratio(const char* what, const RatioSpread& r, double target) {
    if (r.rounds == 0) {
        fprintf(stderr, "%-62s   not measured\n", what);
        return;
    }
    fprintf(stderr, "%-62s %6.3f x  [%.3f .. %.3f, %d rounds]", what, r.median, r.low, r.high, r.rounds);
    if (target <= 0) {
        fprintf(stderr, "   (for comparison)\n");
    } else {
        fprintf(stderr, "   target <= %.2f  %s\n", target, r.median <= target ? "met" : "MISSED");
    }
}

// The ratios, each from its project case and anchor interleaved.
void print_interleaved_ratios() {
    fprintf(stderr, "\nRatios, project / anchor timed in alternating batches (median, middle half of the rounds):\n");
    SdlTtfAnchor sdl;
    const bool have_sdl = sdl.open();
    const RatioSpread none;
    {
        BenchCamera camera(true);
        if (camera.ready() && have_sdl) {
            recompose_every_text(true);
            print_ratio("FreeType composition, all five texts / SDL_ttf, the five",
                        compare_interleaved([&] { benchmark::DoNotOptimize(camera.compose()); }, [&] { sdl.render_all(); }),
                        1.0);
            recompose_every_text(false);
            auto time_changed = [&] {
                camera.tick_time_text();
                benchmark::DoNotOptimize(camera.compose());
            };
            print_ratio("FreeType composition, only the time changed / SDL_ttf, time",
                        compare_interleaved(time_changed, [&] { sdl.render_time(); }), 0);
            print_ratio("FreeType composition, only the time changed / SDL_ttf, the five",
                        compare_interleaved(time_changed, [&] { sdl.render_all(); }), 0.3);
        } else {
            print_ratio("FreeType composition / SDL_ttf (no camera or no SDL_ttf)", none, 0);
        }
    }
    RawFreeType raw;
    if (have_sdl && raw.open()) {
        print_ratio("raw FreeType loading and rendering the glyphs / SDL_ttf",
                    compare_interleaved([&] { raw.render_all(); }, [&] { sdl.render_all(); }), 0);
    }
    {
        BenchCamera camera(false);
        if (camera.ready()) {
            const uint32_t bytes = camera.time_text_bytes();
            std::vector<uint8_t> from(bytes, 7), to(bytes);
            auto copy_rows = [&] {
                memcpy(to.data(), from.data(), bytes);
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            };
            auto time_changed = [&] {
                camera.tick_time_text();
                benchmark::DoNotOptimize(camera.compose());
            };
            print_ratio("same-as-fast-OSD composition, time changed / memcpy of its rows",
                        compare_interleaved(time_changed, copy_rows), 10.0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    print_interleaved_ratios();
    for (const char* pass : {"BM_FreeTypeWholePass", "BM_FastOsdWholePass"}) {
        const double allocs = reporter.counter(pass, "allocs_per_pass");
        const double total = reporter.counter(pass, "allocs");
        fprintf(stderr, "%-62s %6.4f     target 0  %s (%.0f in all)\n",
                (std::string(pass + 3) + ": heap allocations per pass").c_str(), allocs, total == 0 ? "met" : "MISSED",
                total);
    }
    return 0;
}
