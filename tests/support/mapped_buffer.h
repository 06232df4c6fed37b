// SPDX-License-Identifier: MIT
//
// In-process tests of the composition passes: the driver of a temporary
// simulator root opened and its overlay buffer mapped, as start-up does.
#pragma once

#include <string>
#include <vector>

#include "core/stamp.h"
#include "support/sim_root.h"

// Writes `driver_lines` (after the default buffer size) as the root's driver
// file, points the process at the root, resets the whole daemon state, opens
// the driver and maps the buffer as start-up does, and ignores the tick
// timer's signal. Returns false (after a gtest failure) when the driver cannot
// be set up.
bool map_sim_overlay(const TempSimRoot& root, const std::vector<std::string>& driver_lines);

// Selects `streams` in `stamp` as the option -s does (its message is
// swallowed).
void select_streams(Stamp* stamp, const std::vector<int>& streams);

// Unmaps the buffer, closes the driver and resets the whole daemon state
// (every loaded bitmap and glyph set released), so that the next test starts
// clean.
void unmap_sim_overlay();
