// SPDX-License-Identifier: MIT
//
// Many passes in one process, as a camera runs them over days: prints the
// resident memory, the open descriptors and the heap allocations at the start
// and at the end, and fails when memory or descriptors grew.
//
//   stampel_soak [SCALE]
//
// SCALE 1 (the default) runs 1 000 000 same-as-fast-OSD passes and 200 000
// FreeType passes of a simulated 1080p stream, the clock one second on for
// every pass (eleven days of the first, two of the second); CI runs SCALE 0.1
// under LeakSanitizer, which also fails the run on any leak at exit.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "alloc_counter.h"
#include "bench_camera.h"

namespace {

struct Usage {
    long resident_kib = -1;
    int descriptors = -1;
    long allocations = -1;
};

long resident_kib() {
    FILE* f = fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    fclose(f);
    return kib;
}

int open_descriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int n = 0;
    while (readdir(dir) != nullptr) ++n;
    closedir(dir);
    return n - 3;  // ".", ".." and the one that reads the folder
}

Usage usage_now() { return Usage{resident_kib(), open_descriptors(), heap_allocations()}; }

// Runs `passes` passes of one mode; returns false when they grew anything.
bool soak(bool freetype, long passes) {
    const char* mode = freetype ? "FreeType" : "same-as-fast-OSD";
    BenchCamera camera(freetype);
    if (!camera.ready()) {
        fprintf(stderr, "%s: the simulated camera did not come up\n", mode);
        return false;
    }
    // A few passes and a settled driver file first: what the first passes
    // load (glyphs, pictures, the log's buffer) is not growth.
    for (int warm = 0; warm < 1000; ++warm) camera.pass();
    camera.settle();
    const Usage start = usage_now();
    long failed = 0;
    for (long i = 0; i < passes; ++i) {
        failed += camera.pass() != 0;
        // The simulator logs every request; the log is emptied now and then
        // so that a long soak does not fill the disk.
        if (i % 20000 == 19999) camera.empty_request_log();
    }
    const Usage end = usage_now();
    // Under a sanitizer its own malloc runs and nothing is counted (-1): the
    // line says so rather than showing a count that means nothing.
    char allocations[160];
    if (start.allocations < 0 || end.allocations < 0)
        snprintf(allocations, sizeof allocations,
                 "heap allocations not counted (a sanitizer's allocator replaces the counting one)");
    else
        snprintf(allocations, sizeof allocations, "heap allocations %ld -> %ld (%.4f a pass)", start.allocations,
                 end.allocations,
                 passes > 0 ? static_cast<double>(end.allocations - start.allocations) / passes : 0.0);
    fprintf(stderr, "%-17s %8ld passes: resident %ld -> %ld KiB, descriptors %d -> %d, %s\n", mode, passes,
            start.resident_kib, end.resident_kib, start.descriptors, end.descriptors, allocations);
    // Passes allocate only when what they show changes (a new day loads the
    // next moon icon and releases the last), so the count may move a little;
    // memory and descriptors must not grow. Resident memory may move by a page
    // or two as the kernel accounts it.
    const bool flat =
        failed == 0 && end.descriptors == start.descriptors && end.resident_kib <= start.resident_kib + 64;
    if (!flat) fprintf(stderr, "%s: %ld passes failed, or the figures grew\n", mode, failed);
    return flat;
}

}  // namespace

int main(int argc, char** argv) {
    const double scale = argc > 1 ? atof(argv[1]) : 1.0;
    if (scale <= 0) {
        fprintf(stderr, "usage: %s [SCALE]\n", argv[0]);
        return 2;
    }
    // The passes print lines of their own.
    if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
    const bool fastosd = soak(false, static_cast<long>(1000000 * scale));
    const bool freetype = soak(true, static_cast<long>(200000 * scale));
    return fastosd && freetype ? 0 : 1;
}
