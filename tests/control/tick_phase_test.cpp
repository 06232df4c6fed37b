// SPDX-License-Identifier: MIT
//
// The daemon end to end: the shown second changes just after the wall
// clock's second, in both composition modes and on both streams, and still
// does after a time service steps the clock in the middle of a second.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "log_follower.h"
#include "request_log_line.h"
#include "support/fastosd_resources.h"
#include "support/sim_root.h"

namespace {

constexpr int64_t kMs = 1000000LL;
constexpr int64_t kSecond = 1000 * kMs;
// How late the shown second may change.
constexpr int64_t kLatest = 50 * kMs;

int64_t host_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

int64_t mtime_ns(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * kSecond + st.st_mtim.tv_nsec;
}

// One accepted overlay record that shows the overlay, with the bytes of its
// time area as they were when it was seen.
struct Seen {
    int64_t seen_ns;  // host time when the test saw it
    long long t_ms;   // the log's own time of the request
    long long stream;
    std::string time_bytes;
};

// Follows the request log as the daemon writes it, reading only what is new,
// and keeps each record with its time area's bytes (the next pass rewrites
// them only a period later).
class RecordWatcher {
public:
    RecordWatcher(const TempSimRoot& root, int time_area)
        : root_(root), time_area_(time_area), log_(request_log_path(root.path())) {}

    void look() {
        if (log_.begin_read() < 0) return;
        // Every line handed out was written before the read began.
        const int64_t now = host_ns();
        std::string buffer;
        std::string_view line;
        while (log_.next_line(&line)) {
            InsertRecord record;
            if (read_insert_line(line, &record) != InsertLine::kAccepted || record.enable != 1) continue;
            int64_t t_ms = -1;
            log_line_number(line, "t_ms", &t_ms);
            if (buffer.empty()) buffer = root_.read_file("var/iav/overlay.buf");
            const InsertArea& area = record.areas[time_area_];
            const uint64_t offset = area.data_offset;
            const uint64_t size = uint64_t(area.pitch) * area.height;
            std::string bytes;
            if (size > 0 && offset + size <= buffer.size()) bytes = buffer.substr(offset, size);
            seen.push_back(Seen{now, t_ms, record.id, bytes});
        }
    }

    // Watches until host time `until_ns`.
    void watch_until(int64_t until_ns) {
        while (host_ns() < until_ns) {
            look();
            usleep(1000);
        }
    }

    // The host time of each record: the log's times are exact to the
    // millisecond but counted from the daemon's start; the earliest sighting
    // ties them to the host's clock.
    int64_t anchor() const {
        int64_t best = INT64_MAX;
        for (const Seen& s : seen) best = std::min<int64_t>(best, s.seen_ns - s.t_ms * kMs);
        return best;
    }

    std::vector<Seen> seen;

private:
    const TempSimRoot& root_;
    int time_area_;
    LogFollower log_;
};

// The simulated wall clock: `value` seconds at host time `set_ns`.
struct ClockSegment {
    long long value;
    int64_t set_ns;
    int64_t at(int64_t host) const { return value * kSecond + (host - set_ns); }
};

// The wall-clock times, on `clock`, of the records of `stream` in host
// window [from, to) whose time area differs from the record before.
std::vector<int64_t> changes(const RecordWatcher& w, long long stream, const ClockSegment& clock, int64_t from,
                             int64_t to) {
    std::vector<int64_t> found;
    const int64_t anchor = w.anchor();
    const std::string* last = nullptr;
    for (const Seen& s : w.seen) {
        if (s.stream != stream) continue;
        const int64_t host = anchor + s.t_ms * kMs;
        if (last != nullptr && *last != s.time_bytes && host >= from && host < to) found.push_back(clock.at(host));
        last = &s.time_bytes;
    }
    return found;
}

// Every wall-clock second that begins within [from, to) (host times) is
// shown within kLatest of its start.
void expect_each_second_shown_in_time(const RecordWatcher& w, long long stream, const ClockSegment& clock,
                                      int64_t from, int64_t to) {
    const std::vector<int64_t> changed = changes(w, stream, clock, from, to + kLatest);
    int seconds = 0;
    for (int64_t b = (clock.at(from) / kSecond + 1) * kSecond; b + kLatest <= clock.at(to); b += kSecond) {
        seconds++;
        bool shown = false;
        for (int64_t c : changed) shown |= c >= b && c <= b + kLatest;
        std::string when;
        for (int64_t c : changed) when += " " + std::to_string((c - b) / kMs);
        EXPECT_TRUE(shown) << "second " << b / kSecond << ": changes at ms from it:" << when;
    }
    EXPECT_GE(seconds, 2);
}

struct Mode {
    const char* name;
    std::vector<std::string> args;
    int time_area;
};

void run_and_check_the_phase(const Mode& mode) {
    const long long noon = 2214518400LL + 12 * 3600;  // 2040-03-05 12:00:00
    {
        TempSimRoot root;
        write_test_camera(root, {"stream 0 2 1920 1080", "stream 1 2 1920 1080"});
        // The clock already reads later than the boot loader's time, so it
        // is left alone: its seconds begin where sim/clock's write put them
        // (a clock command would start them where the daemon ran it).
        root.write_file("proc/device-tree/fastosd_last_secs", std::to_string(noon - 3600));
        root.write_file("sim/clock", std::to_string(noon));
        const ClockSegment before{noon, mtime_ns(root.host_path("sim/clock"))};
        RecordWatcher w(root, mode.time_area);
        RunningProgram p("stampel", mode.args, {"STAMPEL_SIM_ROOT=" + root.path()});

        // The first slow expiry is aligned at once; a second to settle.
        const int64_t settled = host_ns() + 1500 * kMs;
        w.watch_until(settled + 2600 * kMs);
        ASSERT_GE(w.seen.size(), 4u) << p.out_so_far();

        // A time service steps the clock an hour ahead, 370 ms into a second.
        const int64_t into = before.at(host_ns()) % kSecond;
        w.watch_until(host_ns() + ((370 * kMs - into + kSecond) % kSecond));
        root.write_file("sim/clock", std::to_string(noon + 3600 + 4));
        const ClockSegment after{noon + 3600 + 4, mtime_ns(root.host_path("sim/clock"))};
        w.watch_until(after.set_ns + 2600 * kMs);
        p.send_signal(SIGTERM);
        EXPECT_EQ(p.wait().exit_status, 0);

        for (long long stream : {0LL, 1LL}) {
            SCOPED_TRACE(stream);
            expect_each_second_shown_in_time(w, stream, before, settled, after.set_ns);
            // The step itself shows at once, and the new clock's seconds
            // from then on.
            const std::vector<int64_t> at_step = changes(w, stream, after, after.set_ns, after.set_ns + kLatest);
            EXPECT_FALSE(at_step.empty());
            expect_each_second_shown_in_time(w, stream, after, after.set_ns, after.set_ns + 2600 * kMs);
        }
    }
}

TEST(TickPhase, ShownSecondChangesJustAfterTheClocksSecondAlsoAfterAStep) {
    // An emulator's timing says nothing of a device's.
    const char* emulator = getenv("STAMPEL_TEST_EMULATOR");
    if (emulator != nullptr && emulator[0] != '\0') GTEST_SKIP() << "timing is not measured under an emulator";
    const Mode modes[] = {
        {"same as fast OSD", {"-r", "-s", "0,1"}, 11},
        {"FreeType", {"-r", "-f", "0", "-s", "0,1"}, 4},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // The test shares a busy machine with others: a run in which the
        // scheduler held the daemon or the test back is tried again, twice
        // at most. A daemon that is late on its own fails every run.
        constexpr int kRuns = 3;
        for (int run = 1; run < kRuns; ++run) {
            testing::TestPartResultArray failures;
            {
                testing::ScopedFakeTestPartResultReporter quiet(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
                run_and_check_the_phase(mode);
            }
            if (failures.size() == 0) break;
            printf("run %d of %s was late (%s); once more\n", run, mode.name, failures.GetTestPartResult(0).message());
            if (run == kRuns - 1) run_and_check_the_phase(mode);
        }
    }
}

}  // namespace
