// SPDX-License-Identifier: MIT
//
// Common start of every status-source test: the daemon's state as at start,
// a fresh simulator root in use, and the simulator's clock released after.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "control/daemon_state.h"
#include "core/stamp.h"
#include "platform/sim/sim_clock.h"
#include "support/sim_root.h"

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_daemon_state();
        root.use_in_process();
    }
    void TearDown() override { sim_clock_release(); }

    TempSimRoot root;
};

// Runs `body` and returns everything it printed on stdout.
template <typename F>
std::string captured_stdout(F body) {
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
