// SPDX-License-Identifier: MIT
//
// Counting a program's heap allocations: its own malloc and kin, which
// FreeType and the C++ runtime use too, count every call. In sanitizer builds
// (which bring their own malloc) nothing is counted and heap_allocations()
// returns -1.
#pragma once

// Allocations so far in the process.
long heap_allocations();
