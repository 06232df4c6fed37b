// SPDX-License-Identifier: MIT
//
// One 1920 x 1080 stream's passes next to what they are measured against, in
// one binary and one run (these machines are noisy, so only ratios within a
// run mean anything):
//
//   memcpy of the same-as-fast-OSD texts' rows       the floor of that mode's composition
//   FreeType loading and rendering the five texts'   what the FreeType mode would cost
//     glyphs, nothing kept                            without its glyph cache
//   SDL_ttf rendering the five texts, shaded          a text library with its own glyph cache
//
// Each pass is measured as composition only (no driver request) and, for the
// allocation count, as a whole pass with its driver requests. Heap
// allocations are counted by this program's own malloc, which FreeType and
// the C++ runtime use too. At the end the ratios are printed against their
// targets.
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

#ifdef STAMPEL_BENCH_SDL_TTF
#include <SDL_ttf.h>
#endif

#include "alloc_counter.h"
#include "bench_camera.h"
#include "overlay/text_memory.h"

namespace {

constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kPixelSize = 32;
// The five texts of a 1080p stream as a camera shows them.
const char* const kTexts[5] = {"CAM01", "71", "21", "12/13/2026", "20:00:05"};

void count_allocations(benchmark::State& state, long before) {
    const double total = static_cast<double>(heap_allocations() - before);
    state.counters["allocs"] = total;
    state.counters["allocs_per_pass"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

// ---- The anchors.

void BM_MemcpyTextRows(benchmark::State& state) {
    BenchCamera camera(false);
    const uint32_t bytes = camera.text_bytes();
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = bytes;
}

void BM_FreeTypeRawGlyphs(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kHostFont, 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, kPixelSize, 0) != 0) {
        state.SkipWithError("FreeType cannot open DejaVu Sans");
        return;
    }
    for (auto _ : state) {
        for (const char* text : kTexts) {
            for (const char* c = text; *c != '\0'; ++c) {
                FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_NO_BITMAP);
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

#ifdef STAMPEL_BENCH_SDL_TTF
void BM_SdlTtfShaded(benchmark::State& state) {
    if (TTF_Init() != 0) {
        state.SkipWithError("TTF_Init failed");
        return;
    }
    TTF_Font* font = TTF_OpenFont(kHostFont, static_cast<int>(kPixelSize));
    if (font == nullptr) {
        state.SkipWithError("SDL_ttf cannot open DejaVu Sans");
        return;
    }
    const SDL_Color white = {255, 255, 255, 255};
    const SDL_Color black = {0, 0, 0, 255};
    for (auto _ : state) {
        for (const char* text : kTexts) {
            SDL_Surface* surface = TTF_RenderUTF8_Shaded(font, text, white, black);
            benchmark::DoNotOptimize(surface);
            SDL_FreeSurface(surface);
        }
    }
    TTF_CloseFont(font);
    TTF_Quit();
}
#endif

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
STAMPEL_BENCH(BM_MemcpyTextRows);
#ifdef STAMPEL_BENCH_SDL_TTF
STAMPEL_BENCH(BM_SdlTtfShaded);
#endif
STAMPEL_BENCH(BM_FreeTypeRawGlyphs);
STAMPEL_BENCH(BM_FreeTypeComposeAllTexts);
STAMPEL_BENCH(BM_FreeTypeComposeTimeChanged);
STAMPEL_BENCH(BM_FastOsdComposeTimeChanged);
STAMPEL_BENCH(BM_FreeTypeWholePass);
STAMPEL_BENCH(BM_FastOsdWholePass);

// Keeps every run's time per iteration and counters, for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // Processor time, not wall time: every case runs on one thread
            // and makes no system call that waits, so a loaded machine's time
            // spent on other programs stays out of the ratios.
            times[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            for (const auto& counter : run.counters) counters[run.run_name.function_name][counter.first] = counter.second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of a benchmark's repetitions, in its reported unit; -1 when it did not run.
    double median(const std::string& name) const {
        auto it = times.find(name);
        if (it == times.end() || it->second.empty()) return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double counter(const std::string& name, const std::string& counter_name) const {
        auto it = counters.find(name);
        if (it == counters.end()) return -1;
        auto c = it->second.find(counter_name);
        return c == it->second.end() ? -1 : static_cast<double>(c->second);
    }

private:
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::map<std::string, benchmark::Counter>> counters;
};

void print_ratio(const char* what, double value, double anchor, double target) {
    if (value < 0 || anchor <= 0) {
        fprintf(stderr, "%-58s   not measured\n", what);
        return;
    }
    const double ratio = value / anchor;
    if (target <= 0) {
        fprintf(stderr, "%-58s %6.2f x   (for comparison)\n", what, ratio);
        return;
    }
    fprintf(stderr, "%-58s %6.2f x   target <= %.1f  %s\n", what, ratio, target, ratio <= target ? "met" : "MISSED");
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

    const double sdl = reporter.median("BM_SdlTtfShaded");
    const double memcpy_rows = reporter.median("BM_MemcpyTextRows");
    fprintf(stderr, "\nRatios in this run (medians of the repetitions, processor time):\n");
    print_ratio("FreeType composition, all five texts rendered / SDL_ttf", reporter.median("BM_FreeTypeComposeAllTexts"), sdl,
                1.0);
    print_ratio("FreeType composition, only the time changed / SDL_ttf",
                reporter.median("BM_FreeTypeComposeTimeChanged"), sdl, 0.3);
    print_ratio("raw FreeType loading and rendering the glyphs / SDL_ttf", reporter.median("BM_FreeTypeRawGlyphs"), sdl,
                0);
    print_ratio("same-as-fast-OSD composition, time changed / memcpy of rows",
                reporter.median("BM_FastOsdComposeTimeChanged"), memcpy_rows, 10.0);
    for (const char* pass : {"BM_FreeTypeWholePass", "BM_FastOsdWholePass"}) {
        const double allocs = reporter.counter(pass, "allocs_per_pass");
        const double total = reporter.counter(pass, "allocs");
        fprintf(stderr, "%-58s %6.4f     target 0  %s (%.0f in all)\n",
                (std::string(pass + 3) + ": heap allocations per pass").c_str(), allocs, total == 0 ? "met" : "MISSED",
                total);
    }
    return 0;
}
