// Converting the date and time texts at 32 pixels, plain and outlined, into
// a pre-filled text block as the FreeType overlays do every second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "text2bitmap.h"

namespace {

constexpr uint32_t kPixelSize = 32;
constexpr uint32_t kLineHeight = kPixelSize * 3 / 2;
constexpr uint8_t kBackground = 0x1E;

// Starts the library with the daemon's pixel values and opens DejaVu Sans.
bool open_font(int32_t outline_strength) {
    const PixelValues pixels = {kBackground, 0xFF, 0x01, 0x00};
    text2bitmap_lib_init(&pixels);
    FontAttribute attr;
    memset(&attr, 0, sizeof attr);
    snprintf(attr.font_path, sizeof attr.font_path, "%s",
             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    attr.pixel_size = kPixelSize;
    attr.outline_strength = outline_strength;
    return text2bitmap_set_font_attribute(&attr) == 0;
}

void convert_text(benchmark::State& state, const char* text, int32_t box_width, int32_t outline) {
    if (!open_font(outline)) {
        state.SkipWithError("DejaVuSans.ttf cannot be opened (install fonts-dejavu-core)");
        return;
    }
    const int32_t pitch = (box_width + 31) & ~31;
    std::vector<uint8_t> block(static_cast<size_t>(pitch) * kLineHeight);
    const size_t length = strlen(text);
    for (auto _ : state) {
        memset(block.data(), kBackground, block.size());
        int32_t pen = 0;
        for (size_t i = 0; i < length; ++i) {
            BitmapInfo info;
            text2bitmap_convert_character(text[i], block.data(), kLineHeight, pitch, pen, &info);
            pen += info.width;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
    text2bitmap_lib_deinit();
}

void BM_DatePlain(benchmark::State& s) { convert_text(s, "12/13/2026", 192, 0); }
void BM_TimePlain(benchmark::State& s) { convert_text(s, "18:06:14", 160, 0); }
void BM_DateOutlined(benchmark::State& s) { convert_text(s, "12/13/2026", 192, 2); }
void BM_TimeOutlined(benchmark::State& s) { convert_text(s, "18:06:14", 160, 2); }

BENCHMARK(BM_DatePlain);
BENCHMARK(BM_TimePlain);
BENCHMARK(BM_DateOutlined);
BENCHMARK(BM_TimeOutlined);

}  // namespace

BENCHMARK_MAIN();
