// SPDX-License-Identifier: MIT
//
// A simulated camera with one 1920 x 1080 stream, set up as the daemon's
// start-up does, for the benches and the instruction profile: its first pass
// has loaded everything, so that the next passes are steady.
#pragma once

#include <cstdint>

#include "core/stamp.h"
#include "core/stream_view.h"
#include "support/sim_root.h"

class BenchCamera {
public:
    explicit BenchCamera(bool freetype);
    ~BenchCamera();
    BenchCamera(const BenchCamera&) = delete;
    BenchCamera& operator=(const BenchCamera&) = delete;

    bool ready() const { return ready_; }
    // A whole pass, driver requests included, with the clock one second on.
    int pass();
    // A whole pass with the clock where it was: nothing shown changes.
    int pass_same_second();
    // Sets the clock to the last second of the day, `days` days on, without
    // a pass: the next pass() crosses midnight (time, date and moon).
    void clock_before_midnight(int days);
    // The stream's composition only, of the view as the last refresh_view()
    // computed it.
    int compose();
    // Computes the stream's view as a pass would now.
    void refresh_view();
    // The daemon's stamp (stream 1 selected, the mode's font).
    Stamp& stamp() { return stamp_; }
    // The next second in the time text, as the clock would write it.
    void tick_time_text();
    // Bytes of the five text areas' rows.
    uint32_t text_bytes() const;
    // Bytes of the time area's rows: what a pass where only the time changed rewrites.
    uint32_t time_text_bytes() const;
    // Lets the simulated driver's file age past the time in which the
    // simulator reads it on every request (a test may write it twice within
    // one tick of the file system's clock; a camera's driver does no such
    // thing), and reads it a last time.
    void settle();
    // Empties the simulator's request log (it grows by every request).
    void empty_request_log();

private:
    bool freetype_;
    bool ready_ = false;
    bool submitted_ = false;  // a pass submitted: the tick runs at its slow period
    Stamp stamp_ = default_stamp();
    StreamView view_{};
    int second_ = 5;
    long clock_ = 1797192005;  // 2026-12-13 20:00:05
    TempSimRoot root_;
};
