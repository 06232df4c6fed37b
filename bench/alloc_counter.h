// Counting the heap allocations of a bench program: the program's own malloc
// and its kin, which FreeType and the C++ runtime use too, count every call.
// Linked into programs built without sanitizers only (those bring their own
// malloc); there heap_allocations() returns -1.
#pragma once

// Allocations so far in the process.
long heap_allocations();
