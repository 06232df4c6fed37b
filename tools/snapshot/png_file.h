// SPDX-License-Identifier: MIT

#pragma once

#include <string>

#include "frame_render.h"

// Writes the frame as an 8-bit RGB PNG. Returns 0, or -1 after printing why
// on standard error.
int write_png(const std::string& path, const Frame& frame);
