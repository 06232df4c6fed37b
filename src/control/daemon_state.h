// SPDX-License-Identifier: MIT
//
// The daemon's whole state at once. Each module keeps its own state private
// and offers a reset to its start values; this puts all of them back, as in
// a process that has just started. The daemon itself starts from those values
// and never calls it; tests call it before every case.
#pragma once

// Releases every loaded picture and glyph set and stops the text library
// (silently), then resets the tick timer's record, the running flag, the
// overlay records and driver state, what each area remembers, the text
// colour table and every read-once flag of the status sources. The stamp is
// no state: each test builds its own. The overlay buffer is not unmapped nor
// the driver closed: whoever mapped or opened them releases them.
void reset_daemon_state();
