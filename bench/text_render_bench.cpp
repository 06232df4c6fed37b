// SPDX-License-Identifier: MIT
//
// Converting the date and time texts into a pre-filled text block as the
// FreeType overlays do every second: the same text at 32 pixels over and
// over (plain and outlined), and two streams whose sizes differ, so that
// the pixel size is set again before every text (32 and 20 pixels in turn).
// The *Uncached cases switch the library's glyph cache off (a test hook), so
// that every character is rendered by FreeType as it was before the cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "text2bitmap.h"
#include "text2bitmap_internal.h"

namespace {

constexpr char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint8_t kBackground = 0x1E;
constexpr char kDate[] = "12/13/2026";
constexpr char kTime[] = "18:06:14";

// Starts the library with the daemon's pixel values.
void start_library() {
    const PixelValues pixels = {kBackground, 0xFF, 0x01, 0x00};
    text2bitmap_lib_init(&pixels);
}

bool set_font(uint32_t pixel_size, int32_t outline_strength) {
    FontAttribute attr;
    memset(&attr, 0, sizeof attr);
    snprintf(attr.font_path, sizeof attr.font_path, "%s", kFont);
    attr.pixel_size = pixel_size;
    attr.outline_strength = outline_strength;
    return text2bitmap_set_font_attribute(&attr) == 0;
}

// A block for one line of text at this size, as the daemon makes it.
struct TextBlock {
    uint32_t rows;
    int32_t pitch;
    std::vector<uint8_t> bytes;

    TextBlock(uint32_t pixel_size, int32_t box_width)
        : rows(pixel_size * 3 / 2), pitch((box_width + 31) & ~31),
          bytes(static_cast<size_t>(pitch) * rows) {}

    // Pre-fills the block and converts the text character by character.
    void draw(const char* text) {
        memset(bytes.data(), kBackground, bytes.size());
        int32_t pen = 0;
        for (const char* c = text; *c != '\0'; ++c) {
            BitmapInfo info;
            text2bitmap_convert_character(*c, bytes.data(), rows, pitch, pen, &info);
            pen += info.width;
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
};

void convert_text(benchmark::State& state, const char* text, int32_t box_width, int32_t outline,
                  bool cached = true) {
    start_library();
    glyph_cache_enable(cached);
    if (!set_font(32, outline)) {
        state.SkipWithError("DejaVuSans.ttf cannot be opened (install fonts-dejavu-core)");
        text2bitmap_lib_deinit();
        return;
    }
    TextBlock block(32, box_width);
    for (auto _ : state) block.draw(text);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(strlen(text)));
    text2bitmap_lib_deinit();
    glyph_cache_enable(true);
}

void BM_DatePlain(benchmark::State& s) { convert_text(s, kDate, 192, 0); }
void BM_TimePlain(benchmark::State& s) { convert_text(s, kTime, 160, 0); }
void BM_DateOutlined(benchmark::State& s) { convert_text(s, kDate, 192, 2); }
void BM_TimeOutlined(benchmark::State& s) { convert_text(s, kTime, 160, 2); }
void BM_DatePlainUncached(benchmark::State& s) { convert_text(s, kDate, 192, 0, false); }
void BM_DateOutlinedUncached(benchmark::State& s) { convert_text(s, kDate, 192, 2, false); }

// One iteration: the date of a 32-pixel stream, then the time of a 20-pixel
// stream, each after setting its pixel size on the same font file.
void switching_sizes(benchmark::State& state, bool cached) {
    start_library();
    glyph_cache_enable(cached);
    if (!set_font(32, 0)) {
        state.SkipWithError("DejaVuSans.ttf cannot be opened (install fonts-dejavu-core)");
        text2bitmap_lib_deinit();
        return;
    }
    TextBlock large(32, 192);
    TextBlock small(20, 128);
    for (auto _ : state) {
        set_font(32, 0);
        large.draw(kDate);
        set_font(20, 0);
        small.draw(kTime);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
    text2bitmap_lib_deinit();
    glyph_cache_enable(true);
}

void BM_SwitchingSizes(benchmark::State& s) { switching_sizes(s, true); }
void BM_SwitchingSizesUncached(benchmark::State& s) { switching_sizes(s, false); }

BENCHMARK(BM_DatePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DateOutlined)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimeOutlined)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatePlainUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DateOutlinedUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwitchingSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwitchingSizesUncached)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
