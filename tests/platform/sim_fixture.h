// SPDX-License-Identifier: MIT
//
// A fresh simulator root for each test, with the driver session and the
// simulated clock forgotten as in a new process.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_driver.h"
#include "support/sim_root.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.use_in_process();
        sim_driver_reset();
        sim_clock_use_host();
    }
    void TearDown() override {
        sim_driver_reset();
        sim_clock_use_host();
    }

    TempSimRoot root;
};
