// SPDX-License-Identifier: MIT
//
// The anchor the passes are measured against: SDL_ttf rendering a stream's
// texts, shaded, with its own glyph cache warm. Built only when the bench has
// SDL_ttf (STAMPEL_BENCH_SDL_TTF); otherwise open() says false.
#pragma once

class SdlTtfAnchor {
public:
    SdlTtfAnchor() = default;
    ~SdlTtfAnchor();
    SdlTtfAnchor(const SdlTtfAnchor&) = delete;
    SdlTtfAnchor& operator=(const SdlTtfAnchor&) = delete;

    // Opens the bench font at the 1080p stream's text size; false without SDL_ttf.
    bool open();
    // Renders the five texts of a 1080p stream (CAM01, 71, 21, the date, the time).
    void render_all();
    // Renders the time text alone, what a pass where only the time changed redraws.
    void render_time();

private:
    void render(const char* text);
    void* font_ = nullptr;
    bool initialised_ = false;
};

// The texts as a 1080p camera shows them, the time last.
extern const char* const kBenchTexts[5];
