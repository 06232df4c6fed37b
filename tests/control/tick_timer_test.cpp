// SPDX-License-Identifier: MIT
//
// The tick's phase: once slowed, its expiries fall just after the wall
// clock's seconds, and a pass that finds itself elsewhere aligns it again.
#include "control/tick_timer.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/sim/sim_clock.h"
#include "support/sim_root.h"

namespace {

constexpr int64_t kSecond = 1000000000LL;
constexpr int64_t kMs = 1000000LL;
constexpr int64_t kT = 1615233712LL * kSecond;  // a whole second

long first_expiry_us() {
    const struct itimerval& v = tick_timer_value();
    return v.it_value.tv_sec * 1000000L + v.it_value.tv_usec;
}

TEST(TickPhase, NextExpiryFallsJustAfterTheNextMultipleOfThePeriod) {
    struct Case { int64_t now; long period_us; long wait_us; const char* why; };
    const Case cases[] = {
        {kT, 1000000, 5000, "on the second: this second's phase"},
        {kT + 4999999, 1000000, 1, "a nanosecond before the phase"},
        {kT + 5 * kMs, 1000000, 1000000, "on the phase: the next second's"},
        {kT + 300 * kMs, 1000000, 705000, "within the second"},
        {kT + 999 * kMs, 1000000, 6000, "just before the next second"},
        {kT + 300 * kMs, 500000, 205000, "half-second period: the next half second"},
        {kT + 700 * kMs, 500000, 305000, "half-second period, second half"},
        {kT + 300 * kMs + 1, 1000000, 705000, "rounded up to the microsecond"},
        {-700 * kMs, 1000000, 705000, "before 1970"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(microseconds_to_phase(c.now, c.period_us), c.wait_us);
    }
}

TEST(TickPhase, InPhaseOnlyShortlyAfterAMultipleOfThePeriod) {
    struct Case { int64_t now; long period_us; bool in_phase; };
    const Case cases[] = {
        {kT, 1000000, true},           {kT + 5 * kMs, 1000000, true},
        {kT + 30 * kMs, 1000000, true}, {kT + 31 * kMs, 1000000, false},
        {kT + 999 * kMs, 1000000, false}, {kT + 505 * kMs, 500000, true},
        {kT + 505 * kMs, 1000000, false}, {kT - 995 * kMs, 1000000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.now - kT) / kMs << " ms, period " << c.period_us);
        EXPECT_EQ(tick_in_phase(c.now, c.period_us), c.in_phase);
    }
}

class TickTimer : public testing::Test {
protected:
    void SetUp() override {
        // The timer is armed for real; its signal must not end the tests.
        signal(SIGALRM, SIG_IGN);
        tick_timer_reset();
        root.use_in_process();
    }
    void TearDown() override {
        stop_tick_timer();
        sim_clock_release();
    }
    TempSimRoot root;
};

TEST_F(TickTimer, SlowedTimerIsAlignedAgainOnlyAfterAPassOutOfPhase) {
    start_tick_timer();
    // At the start-up period no pass is out of phase.
    keep_tick_timer_in_phase(kT + 400 * kMs);
    EXPECT_EQ(first_expiry_us(), 1);

    sim_clock_fix_ns(kT + 200 * kMs);
    slow_tick_timer(kFastOsdTickMicroseconds);
    EXPECT_EQ(tick_timer_value().it_interval.tv_usec, kFastOsdTickMicroseconds);
    EXPECT_EQ(first_expiry_us(), 305000);

    // A pass that began just after the half second: nothing changes.
    sim_clock_fix_ns(kT + 650 * kMs);
    keep_tick_timer_in_phase(kT + 506 * kMs);
    EXPECT_EQ(first_expiry_us(), 305000);

    // The clock was stepped: the pass began 400 ms into the second. Aligned
    // from now (650 ms): 5 ms past the next second.
    keep_tick_timer_in_phase(kT + 400 * kMs);
    EXPECT_EQ(first_expiry_us(), 355000);
    EXPECT_EQ(tick_timer_value().it_interval.tv_usec, kFastOsdTickMicroseconds);

    sim_clock_fix_ns(kT + 100 * kMs);
    align_tick_timer();
    EXPECT_EQ(first_expiry_us(), 405000);

    // Stopped, the timer stays stopped.
    stop_tick_timer();
    keep_tick_timer_in_phase(kT + 400 * kMs);
    align_tick_timer();
    EXPECT_EQ(first_expiry_us(), 0);
    EXPECT_EQ(tick_timer_value().it_interval.tv_usec, 0);
}

}  // namespace
