// SPDX-License-Identifier: MIT

#include "sdl_ttf_anchor.h"

#ifdef STAMPEL_BENCH_SDL_TTF
#include <SDL_ttf.h>
#endif

#include <benchmark/benchmark.h>

// Renders the stream's texts through SDL_ttf as a baseline to measure against. open() starts
// SDL_ttf, opens the host font at 32 pixels and renders every text once; render_all() and
// render_time() then go through the private render(), which draws one shaded surface and frees it.
// Without STAMPEL_BENCH_SDL_TTF, open() returns false and render() does nothing.
const char* const kBenchTexts[5] = {"CAM01", "71", "21", "12/13/2026", "20:00:05"};

namespace {
constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kPixelSize = 32;
}  // namespace

#ifdef STAMPEL_BENCH_SDL_TTF

SdlTtfAnchor::~SdlTtfAnchor() {
    if (font_ != nullptr) TTF_CloseFont(static_cast<TTF_Font*>(font_));
    // The font is closed before TTF_Quit, and TTF_Quit runs only when TTF_Init succeeded.
    if (initialised_) TTF_Quit();
}

bool SdlTtfAnchor::open() {
    if (TTF_Init() != 0) return false;
    // Set before the font opens, so a failed open still ends with TTF_Quit in the destructor.
    initialised_ = true;
    font_ = TTF_OpenFont(kHostFont, kPixelSize);
    if (font_ == nullptr) return false;
    // Every glyph once, so that what is measured is SDL_ttf's steady state.
    render_all();
    return true;
}

void SdlTtfAnchor::render(const char* text) {
    const SDL_Color white = {255, 255, 255, 255};
    const SDL_Color black = {0, 0, 0, 255};
    SDL_Surface* surface = TTF_RenderUTF8_Shaded(static_cast<TTF_Font*>(font_), text, white, black);
    // Keeps the compiler from dropping the render whose result is otherwise unused.
    benchmark::DoNotOptimize(surface);
    SDL_FreeSurface(surface);
}

#else

SdlTtfAnchor::~SdlTtfAnchor() = default;
bool SdlTtfAnchor::open() { return false; }
void SdlTtfAnchor::render(const char*) {}

#endif

void SdlTtfAnchor::render_all() {
    for (const char* text : kBenchTexts) render(text);
}

// Index 4 is the time, the last entry of kBenchTexts.
void SdlTtfAnchor::render_time() { render(kBenchTexts[4]); }
