// SPDX-License-Identifier: MIT
//
// A project case and its anchor timed in one loop, in alternating batches,
// so that whatever the machine does meanwhile (frequency steps, other
// programs, a cold cache) falls on both alike. Each round times a batch of
// each (the one that goes first alternates) and keeps the ratio of their
// times per call; the result is the median of the rounds' ratios and how far
// the middle half of them spreads. Processor time of this thread: the cases
// make no system call that waits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

struct RatioSpread {
    double median = -1;
    double low = -1;   // first quartile of the rounds' ratios
    double high = -1;  // third quartile
    int rounds = 0;
};

namespace interleaved_detail {

inline int64_t thread_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

template <typename Fn>
int64_t time_batch(Fn& fn, int calls) {
    const int64_t start = thread_ns();
    for (int i = 0; i < calls; ++i) fn();
    return thread_ns() - start;
}

// Calls a batch needs to take about `batch_ns`.
template <typename Fn>
int batch_calls(Fn& fn, int64_t batch_ns) {
    int calls = 1;
    for (;;) {
        const int64_t took = time_batch(fn, calls);
        if (took >= batch_ns / 4 || calls >= (1 << 24)) {
            const double per_call = static_cast<double>(std::max<int64_t>(took, 1)) / calls;
            return std::max(1, static_cast<int>(static_cast<double>(batch_ns) / per_call));
        }
        calls *= 4;
    }
}

}  // namespace interleaved_detail

// `rounds` rounds of a batch of `project` and a batch of `anchor`, each batch
// about `batch_ns` long.
template <typename Project, typename Anchor>
RatioSpread compare_interleaved(Project project, Anchor anchor, int rounds = 41, int64_t batch_ns = 4000000) {
    using namespace interleaved_detail;
    const int project_calls = batch_calls(project, batch_ns);
    const int anchor_calls = batch_calls(anchor, batch_ns);
    std::vector<double> ratios;
    ratios.reserve(static_cast<size_t>(rounds));
    for (int r = 0; r < rounds; ++r) {
        int64_t project_ns = 0, anchor_ns = 0;
        if (r % 2 == 0) {
            project_ns = time_batch(project, project_calls);
            anchor_ns = time_batch(anchor, anchor_calls);
        } else {
            anchor_ns = time_batch(anchor, anchor_calls);
            project_ns = time_batch(project, project_calls);
        }
        if (project_ns <= 0 || anchor_ns <= 0) continue;
        ratios.push_back((static_cast<double>(project_ns) / project_calls) /
                         (static_cast<double>(anchor_ns) / anchor_calls));
    }
    RatioSpread result;
    if (ratios.empty()) return result;
    std::sort(ratios.begin(), ratios.end());
    result.rounds = static_cast<int>(ratios.size());
    result.median = ratios[ratios.size() / 2];
    result.low = ratios[ratios.size() / 4];
    result.high = ratios[ratios.size() * 3 / 4];
    return result;
}
