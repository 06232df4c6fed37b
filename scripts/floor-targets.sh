#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The black-box targets of a steady stream-pass (two streams, 720p and
# 1080p), checked on what scripts/profile.sh measured (CHECK=1 runs it):
#   scripts/floor-targets.sh RESULTS
# RESULTS holds "mode sim per-pass simulator own" lines; ANCHOR is SDL_ttf
# rendering the same five texts (0: not measured, the ratio is not checked).
# Instruction counts do not depend on the machine's load, so they are
# checked here and never in a timed test.
set -euo pipefail
results=$1
anchor=${ANCHOR:-0}
awk -v anchor="$anchor" '
  function check(what, value, limit) {
    ok = value <= limit
    printf "%-48s %8d <= %8d  %s\n", what, value, limit, ok ? "ok" : "MISSED"
    if (!ok) missed = 1
  }
  $2 == "bare" && $1 == "fastosd" { check("fastosd: the daemon'"'"'s own cost", $5, 6300) }
  $2 == "bare" && $1 == "freetype" { check("freetype: the daemon'"'"'s own cost", $5, 12600) }
  $2 == "whole" && anchor > 0 { check($1 ": with the whole simulator (0.15 x SDL_ttf)", $3, int(0.15 * anchor)) }
  END { exit missed }
' "$results"
