// SPDX-License-Identifier: MIT
//
// The daemon under a driver that refuses: every request failing at its
// first, second and sixth call, and for 150 ms only, in both modes; and
// termination signals at seeded random instants, also while every pass
// overruns the tick. Whatever happens, a failure is said and ends with status
// 1, start-up failures with 255, a stop with 0; every stream whose overlay
// was enabled is sent a disable request; nothing the driver was given points
// outside the buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/fastosd_resources.h"
#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

constexpr long kBufferSize = 2113536;
const std::vector<std::string> kStreams = {"stream 0 2 1280 720", "stream 1 2 1920 1080"};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Run {
    ProgramResult result;
    std::vector<LoggedRequest> log;
};

std::vector<std::string> args_of(bool freetype) {
    if (freetype) return {"-r", "-f", "0", "-s", "0,1"};
    return {"-r", "-s", "0,1"};
}

// Runs the daemon on a camera whose driver file holds `rules` besides the two
// streams; with `transient_ms` the rules are taken away again that long after
// the driver first refused `request` (counted from there, not from the start,
// which takes longer under an emulator). A daemon that is to end by itself is given up to 4 s (three passes
// of the FreeType mode); one that runs on is stopped with SIGTERM once it has
// had time for `passes` passes (500 ms apart, 1 s in the FreeType mode).
Run run_daemon(bool freetype, const std::vector<std::string>& rules, const char* request, int transient_ms,
               bool ends_by_itself, int passes) {
    TempSimRoot root;
    std::vector<std::string> lines = kStreams;
    lines.insert(lines.end(), rules.begin(), rules.end());
    write_test_camera(root, lines);
    RunningProgram p("stampel", args_of(freetype), {"STAMPEL_SIM_ROOT=" + root.path()});
    auto start = std::chrono::steady_clock::now();
    if (transient_ms > 0) {
        RequestLogFollower log(root.path());
        const bool refused = wait_until(
            [&] {
                for (const LoggedRequest& q : log.named(request))
                    if (q.result != 0) return true;
                return false;
            },
            5000);
        EXPECT_TRUE(refused) << request << " was never refused";
        start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(transient_ms));
        root.write_file("dev/iav", driver_config(kStreams));
    }
    const int period_ms = freetype ? 1000 : 500;
    const auto allowed = std::chrono::milliseconds(ends_by_itself ? 4000 : 350 + (passes - 1) * period_ms);
    while (!p.has_exited() && std::chrono::steady_clock::now() - start < allowed)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    p.send_signal(SIGTERM);
    Run run;
    run.result = p.wait(10000);
    run.log = read_request_log(root.path());
    return run;
}

// Nothing the driver was given points outside the buffer or its slot, and
// no area is wider than its rows.
void expect_records_inside_the_buffer(const std::vector<LoggedRequest>& log) {
    for (const LoggedRequest& q : requests_named(log, "set_overlay_insert")) {
        for (int area = 0; area < 12; ++area) {
            if (q.area_number(area, "enable") == 0) continue;
            SCOPED_TRACE(q.line);
            const long offset = q.area_number(area, "data_offset");
            const long size = q.area_number(area, "total_size");
            EXPECT_LE(q.area_number(area, "width"), q.area_number(area, "pitch")) << area;
            if (size == 0) continue;
            EXPECT_GE(offset, 16384) << area;
            EXPECT_LE(offset + size, kBufferSize) << area;
            EXPECT_LE(q.area_number(area, "clut_offset") + 1024, 16384) << area;
        }
    }
}

// Every stream that showed an overlay was sent a record that hides it, last.
void expect_shown_streams_hidden(const std::vector<LoggedRequest>& log, bool hiding_refused) {
    for (long stream = 0; stream < 2; ++stream) {
        bool enabled = stream == 0;  // stream 0 is the first named: enabled from the start
        const LoggedRequest* last = nullptr;
        const std::vector<LoggedRequest> inserts = requests_named(log, "set_overlay_insert");
        for (const LoggedRequest& q : inserts) {
            if (q.number("id") != stream) continue;
            enabled = enabled || q.number("enable") == 1;
            last = &q;
        }
        SCOPED_TRACE(stream);
        if (!enabled) continue;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->number("enable"), 0);
        if (!hiding_refused) {
            EXPECT_EQ(last->result, 0) << last->line;
        }
    }
}

struct Fault {
    const char* request;
    const char* rule;  // the driver file's line
    int transient_ms;
    int status;                  // exit status
    std::vector<const char*> out;  // lines the daemon must print
    bool hiding_refused;         // the disable requests are refused too
};

void check_fault(bool freetype, const Fault& f) {
    SCOPED_TRACE(std::string(freetype ? "FreeType, " : "same as fast OSD, ") + f.rule +
                 (f.transient_ms > 0 ? " for 150 ms" : ""));
    // A stream query refused after five calls is reached on the third pass;
    // every other refusal shows on the first (a refused query keeps the tick
    // at 10 ms, so a rule taken away after 150 ms shows within 350 ms).
    const bool query = f.request[0] == 's' && f.request[1] == 't';
    const int passes = query && f.rule[strlen(f.rule) - 1] == '5' ? 3 : 1;
    const Run run = run_daemon(freetype, {f.rule}, f.request, f.transient_ms, f.status != 0, passes);
    const std::string updated = freetype ? "update_all_overlay failed!\n" : "update_all_overlay_same_fastosd failed!\n";
    EXPECT_EQ(run.result.exit_status, f.status) << run.result.out << run.result.err;
    for (const char* line : f.out) {
        const std::string want = std::string(line) == "<update failed>" ? updated : line;
        EXPECT_TRUE(contains(run.result.out + run.result.err, want)) << want << "\n" << run.result.out << run.result.err;
    }
    expect_records_inside_the_buffer(run.log);
    if (f.status != 255) {
        ASSERT_NO_FATAL_FAILURE(expect_shown_streams_hidden(run.log, f.hiding_refused));
        EXPECT_TRUE(contains(run.result.out, "stampel_cpio auto mode exit,byebye\n"));
    }
}

// The same table for both modes: what each request's refusal does.
std::vector<Fault> faults_of(const std::string& request) {
    const char* hide_failed = "stampel_cpio disable_stream_overlay failed\n";
    const char* still_shows0 = "Stream 0 still shows its overlay: the driver refused 6 requests to hide it\n";
    const char* still_shows1 = "Stream 1 still shows its overlay: the driver refused 6 requests to hide it\n";
    const char* hidden = "stampel_cpio disable_stream_overlay ok\n";
    if (request == "open") {
        // The first opens are refused: the daemon tries again every 5 ms.
        return {{"open", "fail open 0", 0, 0, {hidden}, false},
                {"open", "fail open 1", 0, 0, {"/dev/iav: No such device or address\n", hidden}, false},
                {"open", "fail open 5", 0, 0, {"/dev/iav: No such device or address\n", hidden}, false},
                {"open", "fail open 100000", 150, 0, {"/dev/iav: No such device or address\n", hidden}, false}};
    }
    if (request == "check_disable") {
        const char* said = "****stampel_cpio disabale iav check error!!!\n";
        return {{"check_disable", "fail check_disable 0", 0, 255, {said}, false},
                {"check_disable", "fail check_disable 1", 0, 0, {hidden}, false},
                {"check_disable", "fail check_disable 5", 0, 0, {hidden}, false},
                {"check_disable", "fail check_disable", 150, 255, {said}, false}};
    }
    if (request == "query_buf") {
        const char* said = "IAV_IOC_QUERY_BUF: Input/output error\n";
        // A driver not ready yet: the query is tried again every 5 ms.
        const char* answered = "IAV_IOC_QUERY_BUF: answered after waiting ";
        return {{"query_buf", "fail query_buf 0", 150, 0, {said, answered, hidden}, false},
                {"query_buf", "fail query_buf 1", 0, 0, {hidden}, false},
                {"query_buf", "fail query_buf 5", 0, 0, {hidden}, false}};
    }
    if (request == "mmap") {
        const char* said = "overlay: map_overlay failed: Input/output error\n";
        const char* mapped = "overlay: map_overlay: mapped after waiting ";
        return {{"mmap", "fail mmap 0", 150, 0, {said, mapped, hidden}, false},
                {"mmap", "fail mmap 1", 0, 0, {hidden}, false},
                {"mmap", "fail mmap 5", 0, 0, {hidden}, false}};
    }
    if (request == "stream_state") {
        const char* said = "Get stream:0 state failed\nget_stream_state error stream_id:0\n";
        return {{"stream_state", "fail stream_state 0", 0, 0, {said, hidden}, false},
                {"stream_state", "fail stream_state 1", 0, 0, {"Get stream:1 state failed\n", hidden}, false},
                {"stream_state", "fail stream_state 5", 0, 0, {"state failed\n", hidden}, false},
                {"stream_state", "fail stream_state", 150, 0, {said, hidden}, false}};
    }
    if (request == "stream_format") {
        const char* said = "Get format error for stream_id:0\nget_stream_format error, stream_id:0\n";
        return {{"stream_format", "fail stream_format 0", 0, 0, {said, hidden}, false},
                {"stream_format", "fail stream_format 1", 0, 0, {"Get format error for stream_id:1\n", hidden}, false},
                {"stream_format", "fail stream_format 5", 0, 0, {"Get format error for stream_id:", hidden}, false},
                {"stream_format", "fail stream_format", 150, 0, {said, hidden}, false}};
    }
    // set_overlay_insert: a refused submission ends the daemon with status 1;
    // hiding is refused as well while the rule holds, and each enabled
    // stream is tried six times.
    const char* refused = "IAV_IOC_SET_OVERLAY_INSERT: Input/output error\n";
    return {{"set_overlay_insert", "fail set_overlay_insert 0", 0, 1,
             {refused, "<update failed>", hide_failed, still_shows0}, true},
            {"set_overlay_insert", "fail set_overlay_insert 1", 0, 1,
             {"<update failed>", still_shows0, still_shows1}, true},
            {"set_overlay_insert", "fail set_overlay_insert 5", 0, 1,
             {"<update failed>", still_shows0, still_shows1}, true},
            // Refused only for a moment: the retries hide the overlay.
            {"set_overlay_insert", "fail set_overlay_insert", 150, 1, {"<update failed>", hide_failed, hidden}, false}};
}

class FaultMatrix : public ::testing::TestWithParam<std::tuple<bool, const char*>> {};

TEST_P(FaultMatrix, EveryRefusalIsSaidAndEndsAsItShould) {
    const bool freetype = std::get<0>(GetParam());
    for (const Fault& f : faults_of(std::get<1>(GetParam()))) check_fault(freetype, f);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FaultMatrix,
    ::testing::Combine(::testing::Bool(), ::testing::Values("open", "check_disable", "query_buf", "mmap",
                                                            "stream_state", "stream_format", "set_overlay_insert")),
    [](const ::testing::TestParamInfo<std::tuple<bool, const char*>>& info) {
        return std::string(std::get<0>(info.param) ? "FreeType_" : "SameAsFastOsd_") + std::get<1>(info.param);
    });

// Whether the process has its termination signals blocked: from then on no
// signal can end it by its default action.
bool signals_taken(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (SIGTERM - 1)) & 1;
    }
    return false;
}

class SignalMatrix : public ::testing::TestWithParam<bool> {};

// Fifty seeded instants per mode, from the first moment of the daemon on,
// spread over the five signals that end it;
// in every other run each pass overruns the 10 ms tick (a slow driver whose
// streams never become ready, so the tick never slows down).
TEST_P(SignalMatrix, TerminationAtAnyInstantStopsCleanly) {
    const bool freetype = GetParam();
    std::mt19937 random(freetype ? 20261213 : 20261214);
    std::uniform_int_distribution<int> instant_us(0, 250000);
    const int signals[] = {SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2};
    for (int i = 0; i < 50; ++i) {
        const int sig = signals[i % 5];
        const bool overrun = i % 2 == 1;
        const int delay_us = instant_us(random);
        SCOPED_TRACE("run " + std::to_string(i) + ": signal " + std::to_string(sig) + " after " +
                     std::to_string(delay_us) + " us" + (overrun ? ", passes overrun the tick" : ""));
        TempSimRoot root;
        std::vector<std::string> lines = kStreams;
        if (overrun) lines = {"stream 0 1 1280 720", "stream 1 1 1920 1080", "delay stream_state 15"};
        write_test_camera(root, lines);
        RunningProgram p("stampel", args_of(freetype), {"STAMPEL_SIM_ROOT=" + root.path()});
        // Under emulation /proc shows the emulator's own mask, and the
        // emulator takes signals by their default action until the program
        // has started: the instants are then counted from the daemon's first
        // line, which it prints after taking its signals.
        const char* emulator = getenv("STAMPEL_TEST_EMULATOR");
        const bool emulated = emulator != nullptr && emulator[0] != '\0';
        if (emulated) {
            wait_until([&] { return !p.out_so_far().empty() || p.has_exited(); }, 5000);
        } else {
            wait_until([&] { return signals_taken(p.pid()) || p.has_exited(); }, 200);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        const auto sent = std::chrono::steady_clock::now();
        p.send_signal(sig);
        const ProgramResult r = p.wait(10000);
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "*******stampel_cpio Caught singnal:" + std::to_string(sig) + "!!\n")) << r.out;
        EXPECT_TRUE(ends_with(r.out, "stampel_cpio auto mode exit,byebye\n")) << r.out;
        // Within one pass, whatever it costs, plus the shutdown's pause.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
        expect_records_inside_the_buffer(read_request_log(root.path()));
    }
}

// Whether every stream that a set_overlay_insert of `log` showed was hidden
// by a later one: nothing stays on screen after the daemon.
bool everything_shown_was_hidden(const std::vector<LoggedRequest>& log) {
    long long last_enable[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (const LoggedRequest& q : requests_named(log, "set_overlay_insert")) {
        const long long id = q.number("id");
        if (q.result == 0 && id >= 0 && id < 8) last_enable[id] = q.number("enable") & 1;
    }
    for (long long enable : last_enable)
        if (enable != 0) return false;
    return true;
}

// Two hundred instants in the first 50 ms of the daemon, counted from its
// first instruction (the signals blocked; the kernel's exec and the dynamic
// loader come before, and no program can take a signal there), spread over
// the five termination signals and both modes: start-up, the driver's
// set-up, the clock, the first passes and the slowing of the tick. Each run
// ends with status 0 and nothing left shown. Four daemons run at a time.
TEST(EarlySignals, AnyInstantOfTheFirst50MillisecondsEndsCleanly) {
    constexpr int kRuns = 200;
    constexpr int kAtOnce = 4;
    const int signals[] = {SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2};
    const char* emulator = getenv("STAMPEL_TEST_EMULATOR");
    const bool emulated = emulator != nullptr && emulator[0] != '\0';
    auto runs_from = [&](int first) {
        std::mt19937 random(20261214 + first);
        std::uniform_int_distribution<int> instant_us(0, 50000);
        for (int i = first; i < kRuns; i += kAtOnce) {
            const int sig = signals[i % 5];
            const bool freetype = i % 2 == 1;
            const int delay_us = instant_us(random);
            const std::string what = "run " + std::to_string(i) + ": signal " + std::to_string(sig) + " after " +
                                     std::to_string(delay_us) + " us" + (freetype ? " (FreeType mode)" : "");
            TempSimRoot root;
            write_test_camera(root, kStreams);
            RunningProgram p("stampel", args_of(freetype), {"STAMPEL_SIM_ROOT=" + root.path()});
            // Under emulation /proc shows the emulator's mask: the instants are
            // counted from the daemon's first line instead.
            const bool started =
                emulated ? wait_until([&] { return !p.out_so_far().empty() || p.has_exited(); }, 5000)
                         : wait_until([&] { return signals_taken(p.pid()) || p.has_exited(); }, 5000);
            EXPECT_TRUE(started) << what;
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
            p.send_signal(sig);
            const ProgramResult r = p.wait(10000);
            EXPECT_EQ(r.exit_status, 0) << what << "\n" << r.out << r.err;
            EXPECT_TRUE(everything_shown_was_hidden(read_request_log(root.path()))) << what << "\n" << r.out;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kAtOnce; ++t) threads.emplace_back(runs_from, t);
    for (std::thread& t : threads) t.join();
}

// The init script pipes the daemon's output to logger. When the reader goes
// away, the next write fails; the daemon goes on drawing and still stops
// cleanly on SIGTERM.
TEST(BrokenPipe, AReaderThatGoesAwayDoesNotEndTheDaemon) {
    TempSimRoot root;
    write_test_camera(root, kStreams);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    RunningProgram p("stampel", args_of(false), {"STAMPEL_SIM_ROOT=" + root.path()}, fds[1]);
    close(fds[1]);
    char some[64];
    ASSERT_GT(read(fds[0], some, sizeof some), 0);
    close(fds[0]);
    RequestLogFollower log(root.path());
    const size_t at_close = log.named("set_overlay_insert").size();
    // Two more passes of both streams, each of which prints, after the reader left.
    EXPECT_TRUE(wait_until(
        [&] { return p.has_exited() || log.named("set_overlay_insert").size() >= at_close + 4; },
        10000));
    ASSERT_FALSE(p.has_exited());
    p.send_signal(SIGTERM);
    const ProgramResult r = p.wait(10000);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    const std::vector<LoggedRequest> sent = requests_named(read_request_log(root.path()), "set_overlay_insert");
    ASSERT_GE(sent.size(), 2u);
    for (size_t i = sent.size() - 2; i < sent.size(); ++i) EXPECT_EQ(sent[i].number("enable") & 1, 0);
}

INSTANTIATE_TEST_SUITE_P(BothModes, SignalMatrix, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "FreeType" : "SameAsFastOsd";
});

}  // namespace
