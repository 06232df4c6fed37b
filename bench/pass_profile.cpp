// SPDX-License-Identifier: MIT
//
// Runs steady passes of a simulated 1080p stream for an instruction count
// under callgrind (scripts/profile.sh), which counts only what
// profiled_passes() runs:
//
//   stampel_pass_profile fastosd|freetype pass|compose-time|compose-all PASSES [configured]
//
//   pass           whole passes with their driver requests, the clock one second on each
//   pass-still     whole passes with the clock where it was: nothing shown changes
//   pass-midnight  whole passes that each cross midnight (time, date and, every
//                  few days, the moon), the clock set to the day's last second
//                  four days on between them (not counted)
//   compose-time   the stream's composition only, with only the time changed
//   compose-all    the stream's composition only, every text rendered again
//   configured     with a configuration file's choices: a time zone with
//                  summer time, day-first date, a camera name and
//                  (FreeType mode) outlined text
//   twelve-hour    the default stamp with the 12-hour clock and a time zone
//
//   stampel_pass_profile sdl-ttf-all|sdl-ttf-time PASSES
//
// counts the anchor instead, in profiled_anchor(): SDL_ttf rendering the five
// texts of a 1080p stream, or the time text alone (exit status 3 when the
// bench was built without SDL_ttf).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_camera.h"
#include "core/stamp_config.h"
#include "overlay/freetype/font_in_force.h"
#include "overlay/text/text_clut.h"
#include "sdl_ttf_anchor.h"
#include "overlay/text/text_memory.h"

namespace {

enum class What { pass, pass_still, pass_midnight, compose_time, compose_all };

// One midnight pass a call: the clock is moved between the calls.
__attribute__((noinline)) int profiled_passes_at_midnight(BenchCamera& camera) { return camera.pass(); }

__attribute__((noinline)) int profiled_passes(BenchCamera& camera, What what, int passes) {
    int failed = 0;
    if (what == What::pass_still) {
        for (int i = 0; i < passes; ++i) failed += camera.pass_same_second() != 0;
        return failed;
    }
    for (int i = 0; i < passes; ++i) {
        if (what == What::pass) {
            failed += camera.pass() != 0;
            continue;
        }
        if (what == What::compose_time) camera.tick_time_text();
        failed += camera.compose() != 0;
    }
    return failed;
}

// What an integrator in Europe might choose (the demo's camera); both
// readings and every item stay on, so that the same areas are composed as
// without a configuration. The 12-hour clock is left out: it draws three
// more characters a second, which costs what drawing them costs.
void configure_twelve_hour(BenchCamera& camera) {
    StampConfig& c = camera.stamp().config;
    c.twelve_hour = true;
    c.zone_set = parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", &c.zone);
    text_clut_reset();
    font_in_force_reset();
    camera.refresh_view();
}

void configure_like_an_integrator(BenchCamera& camera) {
    StampConfig& c = camera.stamp().config;
    c.date_order = DateOrder::kDayMonthYearDots;
    c.zone_set = parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", &c.zone);
    snprintf(c.camera_name, sizeof c.camera_name, "%s", "GATE 3");
    c.name_set = true;
    c.outline_width = 1;
    // The table and the font were set up by the camera's first pass.
    text_clut_reset();
    font_in_force_reset();
    camera.refresh_view();
}

__attribute__((noinline)) void profiled_anchor(SdlTtfAnchor& anchor, bool all, int passes) {
    for (int i = 0; i < passes; ++i) {
        if (all) {
            anchor.render_all();
        } else {
            anchor.render_time();
        }
    }
}

int run_anchor(bool all, int passes) {
    SdlTtfAnchor anchor;
    if (!anchor.open()) {
        fprintf(stderr, "built without SDL_ttf, or its font cannot be opened\n");
        return 3;
    }
    profiled_anchor(anchor, all, passes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strncmp(argv[1], "sdl-ttf-", 8) == 0) return run_anchor(strcmp(argv[1], "sdl-ttf-all") == 0, atoi(argv[2]));
    if (argc != 4 && !(argc == 5 && (strcmp(argv[4], "configured") == 0 || strcmp(argv[4], "twelve-hour") == 0))) {
        fprintf(stderr, "usage: %s fastosd|freetype pass|pass-still|pass-midnight|compose-time|compose-all PASSES "
                        "[configured|twelve-hour]\n"
                        "       %s sdl-ttf-all|sdl-ttf-time PASSES\n",
                argv[0], argv[0]);
        return 2;
    }
    const bool freetype = strcmp(argv[1], "freetype") == 0;
    const What what = strcmp(argv[2], "pass") == 0            ? What::pass
                      : strcmp(argv[2], "pass-still") == 0    ? What::pass_still
                      : strcmp(argv[2], "pass-midnight") == 0 ? What::pass_midnight
                      : strcmp(argv[2], "compose-time") == 0  ? What::compose_time
                                                              : What::compose_all;
    const int passes = atoi(argv[3]);
    if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
    BenchCamera camera(freetype);
    if (!camera.ready()) {
        fprintf(stderr, "the simulated camera did not come up\n");
        return 1;
    }
    if (argc == 5 && strcmp(argv[4], "configured") == 0) configure_like_an_integrator(camera);
    if (argc == 5 && strcmp(argv[4], "twelve-hour") == 0) configure_twelve_hour(camera);
    // A minute of passes: every digit has been drawn once (the glyph cache
    // fills as characters first appear), then the steady state.
    for (int warm = 0; warm < 60; ++warm) camera.pass();
    camera.settle();
    recompose_every_text(what == What::compose_all);
    if (what == What::pass_midnight) {
        int failed = 0;
        for (int i = 0; i < passes; ++i) {
            camera.clock_before_midnight(4);
            failed += camera.pass() != 0;
            failed += profiled_passes_at_midnight(camera) != 0;
        }
        return failed == 0 ? 0 : 1;
    }
    return profiled_passes(camera, what, passes) == 0 ? 0 : 1;
}
