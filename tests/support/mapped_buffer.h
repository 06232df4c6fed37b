// In-process tests of the composition passes: the driver of a temporary
// simulator root opened and its overlay buffer mapped, as start-up does.
#pragma once

#include <string>
#include <vector>

#include "support/sim_root.h"

// Writes `driver_lines` (after the default buffer size) as the root's driver
// file, points the process at the root, opens the driver, maps the buffer and
// sets `iav_fd`, `overlay_buffer`, `overlay_buffer_size` and `stream_budget`.
// Also puts the settings, the stream selection, the overlay records and the
// per-stream drawing state back to their start values, and ignores the tick
// timer's signal. Returns false (after
// a gtest failure) when the driver cannot be set up.
bool map_sim_overlay(const TempSimRoot& root, const std::vector<std::string>& driver_lines);

// Unmaps the buffer, closes the driver and releases every loaded bitmap and
// glyph set, so that the next test starts clean.
void unmap_sim_overlay();
