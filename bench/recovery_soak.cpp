// SPDX-License-Identifier: MIT
//
// "A month in a day": a recovery soak of the running daemon. A compressed
// clock runs through days, month ends, a leap day and past 2038-01-19
// 03:14:07 UTC while a seeded schedule of faults is applied to a camera and
// cleared again: resource files vanish, come back, are cut short or replaced;
// the driver refuses requests; streams go down, come back and change size;
// the clock steps back; the daemon is restarted as its service manager would.
//
// The oracle: within two passes after a fault clears, what every stream of
// the long-running daemon shows equals what a daemon started fresh shows on a
// second camera with the same resources, driver description and clock.
// Pictures are compared as colours (each area's pixels through its colour
// table, blended over the test frame as stampel-snapshot draws them), so a
// colour table in another slot is no difference; both daemons are shown the
// same second, because every comparison round writes a new time into both
// cameras' sim/clock (same content, same modification time) and compares the
// first pass of each that began after it. Also: a stream the daemon cannot
// draw is hidden, never frozen; a restart never sets the clock again within
// one boot; the long-running daemon's memory and descriptors stay flat.
//
//   stampel_recovery_soak [--mode both|fastosd|freetype] [--only KIND,...]
//                         [--seed N] [--cycles N] [--minutes M]
//                         [--restart-every N] [--clock compressed|real]
//                         [--keep DIR] [--list]
//
// --clock real runs the clock at one second a second instead of in steps of
// hours (the calendar marks are then not reached): the way to check the
// other faults while a daemon still follows steps ahead slowly.
//
// Exit status 0 when every oracle held, 1 naming each failure, 2 for a usage
// error.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "png_file.h"
#include "recovery_camera.h"

namespace fs = std::filesystem;

namespace {

// A failed daemon is started again this long after it ended (the unit's
// RestartSec, compressed as the clock is).
constexpr int kRestartDelayMs = 300;
// Passes after a fault clears within which the picture must equal the fresh one.
constexpr int64_t kAllowedPasses = 2;
// Rounds tried past that, to measure how late a recovery comes.
constexpr int kMaxRounds = 5;
constexpr long kMemorySlackKib = 256;
// Pairs of pictures a comparison round takes at most while the two daemons'
// pictures show different seconds.
constexpr int kPairsPerRound = 5;

struct Kind {
    const char* name;
    const char* what;
    bool fastosd;    // applies in the same-as-fast-OSD mode
    bool freetype;   // applies in the FreeType mode
    bool restarts;   // ends the daemon's instance
};

const Kind kKinds[] = {
    {"resize", "streams change size (a tour of 2496x1872, 848x480, 1280x720, 1920x1080)", true, true, false},
    {"logo-vanish", "the logo of a stream's size vanishes and comes back", true, true, false},
    {"logo-cut", "the logo is cut short, then mended", true, true, false},
    {"logo-replace", "the logo is replaced by a larger size's logo, then mended", true, true, false},
    {"battery-vanish", "the battery icon vanishes and comes back", true, true, false},
    {"moon-vanish", "the moon icons vanish and come back", true, true, false},
    {"unit-cut", "a temperature unit icon is cut short, then mended", true, true, false},
    {"glyph-index-cut", "a glyph set's index file is cut short, then mended", true, false, false},
    {"glyph-mem-vanish", "a glyph set's bitmap file vanishes and comes back", true, false, false},
    {"glyph-mem-replace", "a glyph set's bitmap file is replaced by another set's, then mended", true, false, false},
    {"font-vanish", "the FreeType font vanishes and comes back", false, true, false},
    {"font-cut", "the FreeType font is cut short, then mended", false, true, false},
    {"timezone-vanish", "the device-tree property kx_time_zone vanishes and comes back", true, true, false},
    {"refuse-queries", "the driver refuses stream state or format queries for a while", true, true, false},
    {"stream-down", "a stream goes down and comes back up", true, true, false},
    {"stream-unsupported", "a stream switches to a size that cannot be drawn (1024x768), then back", true, true,
     false},
    {"clock-back", "the clock steps back by more than a day", true, true, false},
    {"clock-back-small", "the clock steps back by 5 s (a hold is allowed), then on", true, true, false},
    {"restart", "SIGTERM and a new start, as a service manager restarts", true, true, true},
    {"refuse-submissions", "the driver refuses submissions: exit 1, restarts until the rule goes", true, true, true},
    {"refuse-start", "the driver refuses the buffer query at start-up: the daemon waits, then goes on", true, true,
     true},
    {"missing-at-start", "a glyph file (FreeType: the font) is missing when the daemon starts, then restored", true,
     true, true},
    {"value-vanish", "a pushed value's file vanishes and comes back", true, true, false},
    {"value-cut", "a pushed value's file is replaced by a cut one (no final newline), then mended", true, true, false},
    {"value-folder", "a pushed value's file is replaced by a folder, then mended", true, true, false},
    {"value-fifo", "a pushed value's file is replaced by a FIFO, then mended", true, true, false},
    {"reload", "SIGHUP with a changed configuration, then with a broken one (kept out), then the first again", true,
     true, false},
};

// Both cameras push their values into this folder (the configuration moves
// it out of /run, which a new boot empties): one that never saw a value
// fault has none, as a camera without a values folder.
constexpr char kValuesFolder[] = "srv/values";
constexpr char kSoakConfig[] = "values_folder = /srv/values\n";

const Kind* find_kind(const std::string& name) {
    for (const Kind& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string glyph_number(uint32_t width) {
    switch (width) {
    case 848: return "1";
    case 1280: return "2";
    case 2496: return "4";
    default: return "3";
    }
}

std::string size_folder(const StreamSetting& s) {
    return "osd_res_8bit_" + std::to_string(s.width) + "_" + std::to_string(s.height) + "/";
}

std::string utc_text(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tm;
    gmtime_r(&tt, &tm);
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

int64_t utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<int64_t>(timegm(&tm));
}

// The compressed clock: a step of some hours every round, and now and then a
// jump to the last second before a (local) day that matters, so that the
// next round crosses it.
class CompressedClock {
public:
    explicit CompressedClock(bool real_time) : real_time_(real_time), started_ms_(steady_ms()) {
        // The daemon shows its clock's fields as they are (the boot loader
        // sets it to local time), so the marks are in the clock's own terms.
        anchors_ = {
            utc(2028, 1, 31, 23, 59, 59),  // a month end
            utc(2028, 2, 28, 23, 59, 59),  // into the leap day
            utc(2028, 2, 29, 23, 59, 59),  // out of it
            utc(2028, 4, 30, 23, 59, 59),  // a 30-day month
            utc(2028, 12, 31, 23, 59, 59), // a year end
            2147483646,                           // 2038-01-19 03:14:06 UTC, then past 03:14:07
            utc(2038, 1, 31, 23, 59, 59),
        };
        now_ = utc(2028, 1, 30, 4, 0, 0);
        start_ = now_;
        high_ = now_;
    }
    int64_t now() const { return now_; }
    int64_t high() const { return high_; }
    // The time of the next comparison round.
    int64_t next() {
        ++rounds_;
        if (real_time_) {
            // One second a second from the start, less the steps back.
            now_ = std::max(now_ + 1, start_ + (steady_ms() - started_ms_) / 1000 - behind_);
        } else if (just_anchored_) {
            just_anchored_ = false;
            // Crosses the mark, and never behind the clock the daemons ran
            // on from the last second set: a round under load can take more
            // than a second, and a step back would rightly leave the running
            // daemon holding the later second it already showed.
            const int64_t ran_ms = steady_ms() - set_ms_;
            now_ += std::max<int64_t>(1, (ran_ms + 1999) / 1000);
        } else if (rounds_ % 3 == 0 && anchor_ < anchors_.size() && anchors_[anchor_] > now_) {
            now_ = anchors_[anchor_++];
            just_anchored_ = true;
        } else {
            while (anchor_ < anchors_.size() && anchors_[anchor_] <= now_) ++anchor_;
            now_ += 3 * 3600 + 17 * 60 + 23;
        }
        high_ = std::max(high_, now_);
        set_ms_ = steady_ms();
        return now_;
    }
    // A step back from the highest time shown so far.
    int64_t back(int64_t seconds) {
        now_ = high_ - seconds;
        behind_ += high_ - now_;
        set_ms_ = steady_ms();
        return now_;
    }
    // Past the highest time shown: where a daemon holding its last second
    // after a small step back must follow again.
    void past_high() {
        if (real_time_) behind_ -= high_ + 1 - now_;
        now_ = high_;
        set_ms_ = steady_ms();
    }
    int64_t rounds() const { return rounds_; }
    size_t anchors_passed() const { return anchor_; }
    size_t anchor_count() const { return anchors_.size(); }

private:
    bool real_time_;
    int64_t started_ms_;
    int64_t start_ = 0;
    int64_t behind_ = 0;  // seconds the real-time clock was stepped back
    std::vector<int64_t> anchors_;
    size_t anchor_ = 0;
    bool just_anchored_ = false;
    int64_t set_ms_ = 0;  // when next() last set the clock (steady)
    int64_t now_ = 0;
    int64_t high_ = 0;
    int64_t rounds_ = 0;
};

struct Options {
    std::vector<std::string> modes = {"fastosd", "freetype"};
    std::vector<std::string> only;
    unsigned seed = 1;
    int cycles = 1;
    double minutes = 0;
    int restart_every = 1;
    bool real_time = false;
    std::string keep;
};

struct Figures {
    int64_t faults = 0;
    int64_t passes = 0;
    int64_t recoveries = 0;
    int64_t worst_recovery = 0;
    int64_t first_look = 0;  // recoveries seen at the first comparison after the clear
    int64_t rounds = 0;
    int64_t restarts = 0;
    ProcessFigures memory_first;
    ProcessFigures memory_last;
    int64_t memory_passes = 0;
    std::string memory_note = "not measured";
    int64_t clock_rounds = 0;
    int64_t clock_high = 0;
    std::string anchors;
};

// One mode's soak: the long-running camera and the fresh one.
class Soak {
public:
    Soak(const Options& options, const std::string& mode, const std::string& template_root)
        : options_(options), mode_(mode), freetype_(mode == "freetype"),
          live_("long-running", template_root, args()), fresh_("fresh", template_root, args()),
          template_(template_root), random_(options.seed), clock_(options.real_time) {
        base_.streams[0] = {2, 1280, 720};
        base_.streams[1] = {2, 1920, 1080};
        period_ms_ = freetype_ ? 1000 : 500;
        for (SoakCamera* camera : {&live_, &fresh_}) camera->root().write_file("etc/stampel.conf", kSoakConfig);
    }

    int run(Figures* figures);
    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::vector<std::string> args() const {
        if (mode_ == "freetype") return {"-r", "-f", "0", "-s", "0,1"};
        return {"-r", "-s", "0,1"};
    }
    bool applies(const Kind& k) const { return freetype_ ? k.freetype : k.fastosd; }

    void fail(const std::string& what);
    void start_live();
    void boot_live();
    void supervise(bool exit_expected);
    bool live_passes(int count, std::string* problem);
    void stop_fresh();
    void start_fresh(const DriverSetting& setting, int64_t t);
    int64_t compare_rounds(const char* kind, int64_t cleared_at, bool first_round_same_clock, const DriverSetting& fresh);
    void check_clock_commands(const char* kind);
    void check_hidden(const char* kind, int stream);
    void sample_memory(bool after_tour);
    void reset_live(const char* kind);
    void run_fault(const Kind& kind);
    void service_until_running(const char* kind, int expected_status, int min_failures);
    void settle_after_refusal(const char* kind, int expected_status);
    std::string pristine(const std::string& rel) const { return read_file(template_ + "/etc/init.d/Qirel_Res/" + rel); }
    StreamSetting& pick_stream(int* s);
    void keep_pictures(const Picture& live, const Picture& fresh);

    const Options& options_;
    std::string mode_;
    bool freetype_;
    SoakCamera live_;
    SoakCamera fresh_;
    std::string template_;
    std::mt19937 random_;
    DriverSetting base_;
    int period_ms_;
    CompressedClock clock_;
    Figures figures_;
    std::vector<std::string> failures_;
    int reported_clock_commands_ = 0;
    int64_t instance_passes_before_ = 0;  // passes of instances that ended
    bool toured_ = false;                 // this instance has been through every size
    ProcessFigures first_sample_;
    int64_t first_sample_pass_ = 0;
    int kept_ = 0;
};

void Soak::fail(const std::string& what) {
    const std::string line = "[" + mode_ + "] " + what;
    fprintf(stderr, "ORACLE FAILURE %s\n", line.c_str());
    failures_.push_back(line);
}

// A new boot of the long-running camera: its boot loader last showed the
// clock's time, which sim/clock holds too.
void Soak::boot_live() {
    live_.new_boot();
    char secs[32];
    snprintf(secs, sizeof secs, "%lld", static_cast<long long>(clock_.now()));
    live_.replace_file(live_.root().host_path("proc/device-tree/fastosd_last_secs"), std::string(secs) + '\0');
    struct timespec mtime;
    clock_gettime(CLOCK_REALTIME, &mtime);
    live_.write_clock(clock_.now(), mtime);
    start_live();
}

void Soak::start_live() {
    live_.start();
    toured_ = false;
    first_sample_ = ProcessFigures();
}

// Plays the service manager: a daemon that ended with a failure is started
// again after the restart delay. An end nobody asked for is an oracle failure.
void Soak::supervise(bool exit_expected) {
    if (live_.running()) return;
    instance_passes_before_ += live_.log().passes_begun();
    const int status = live_.exit_status();
    if (!exit_expected) {
        fail("the daemon ended by itself with status " + std::to_string(status) + "; its last lines:\n" +
             [&] {
                 const std::string out = live_.output();
                 return out.substr(out.size() > 600 ? out.size() - 600 : 0);
             }());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kRestartDelayMs));
    ++figures_.restarts;
    start_live();
}

bool Soak::live_passes(int count, std::string* problem) {
    if (!live_.poll(problem)) return false;
    int64_t pass = live_.log().passes_begun();
    for (int i = 0; i < count; ++i) {
        if (!live_.wait_pass_after(pass, steady_ms() + 3 * period_ms_ + 3000, &pass, problem)) return false;
    }
    return true;
}

// A camera booted just now, about to be shown time `t`: its boot loader last
// showed the second before.
void Soak::stop_fresh() {
    if (!fresh_.running()) return;
    const int status = fresh_.stop();
    if (status != 0) fail("the fresh daemon ended with status " + std::to_string(status) + " on SIGTERM");
}

void Soak::start_fresh(const DriverSetting& setting, int64_t t) {
    stop_fresh();
    fresh_.new_boot();
    // A camera booted now: its boot loader last showed the time it is.
    char secs[32];
    snprintf(secs, sizeof secs, "%lld", static_cast<long long>(t - 1));
    fresh_.replace_file(fresh_.root().host_path("proc/device-tree/fastosd_last_secs"), std::string(secs) + '\0');
    fresh_.write_driver(setting);
    // Its clock file appears with the round's write, as the long-running
    // camera's changes then: both clocks start from `t` at the same moment.
    fresh_.root().remove("sim/clock");
    fresh_.start();
}

void Soak::keep_pictures(const Picture& live, const Picture& fresh) {
    if (options_.keep.empty() || kept_ >= 20) return;
    fs::create_directories(options_.keep);
    for (int s = 0; s < kSoakStreams; ++s) {
        if (!live.streams[s].encoding) continue;
        char name[128];
        snprintf(name, sizeof name, "%s/%s-%02d-stream%d-", options_.keep.c_str(), mode_.c_str(), kept_, s);
        write_png(std::string(name) + "long-running.png", live.streams[s].frame);
        write_png(std::string(name) + "fresh.png", fresh.streams[s].frame);
    }
    ++kept_;
}

// Rounds of comparison after a fault cleared at live pass `cleared_at`: each
// starts a fresh daemon on the second camera (driver description
// `setting`), writes the next time of the compressed clock into both cameras
// and compares the first pass of each that began after it. Returns the live
// passes after the clear that the recovery took, or -1.
int64_t Soak::compare_rounds(const char* kind, int64_t cleared_at, bool first_round_same_clock,
                             const DriverSetting& setting) {
    std::string last_difference;
    for (int round = 0; round < kMaxRounds; ++round) {
        const int64_t t = round == 0 && first_round_same_clock ? clock_.now() : clock_.next();
        // A fresh daemon for every round: it has seen no fault and no clock step.
        start_fresh(setting, t);
        struct timespec mtime;
        clock_gettime(CLOCK_REALTIME, &mtime);
        live_.write_clock(t, mtime);
        fresh_.write_clock(t, mtime);
        ++figures_.rounds;
        std::string problem;
        int64_t live_pass = 0, fresh_pass = 0;
        const int64_t deadline = steady_ms() + 3 * period_ms_ + 3000;
        if (!live_.poll(&problem) || !fresh_.poll(&problem) ||
            !live_.wait_pass_after(live_.log().passes_begun(), deadline, &live_pass, &problem) ||
            !fresh_.wait_pass_after(fresh_.log().passes_begun(), deadline, &fresh_pass, &problem)) {
            fail(std::string(kind) + ": " + problem);
            return -1;
        }
        Picture live, fresh;
        std::string difference;
        // The two daemons tick on their own: a pair taken either side of a
        // second's turn shows two times. Such a pair is taken again (the
        // clock lines say which second each picture's pass read); a pair of
        // the same second is compared.
        for (int pair = 0; pair < kPairsPerRound; ++pair) {
            if (!live_.capture(&live, steady_ms() + 2000, &problem) ||
                !fresh_.capture(&fresh, steady_ms() + 2000, &problem)) {
                fail(std::string(kind) + ": " + problem);
                return -1;
            }
            difference = picture_difference(live, fresh);
            const bool same_second =
                live.shown_second < 0 || fresh.shown_second < 0 || live.shown_second == fresh.shown_second;
            if (difference.empty() || same_second) break;
        }
        // Counted from the last pass the log showed at the clear: a pass
        // already under way then, not yet in the log, counts as one after it.
        const int64_t passes = live.pass - cleared_at;
        if (difference.empty()) {
            // The first round's pass is the first one the protocol can see
            // (a restarted daemon may be a pass on by then): only a later
            // round past the allowance is a late recovery.
            if (round > 0 && passes > kAllowedPasses) {
                fail(std::string(kind) + ": recovered only " + std::to_string(passes) + " passes after the fault " +
                     "cleared (clock " + utc_text(t) + " UTC); before that: " + last_difference);
            }
            if (round == 0) ++figures_.first_look;
            sample_memory(false);
            return passes;
        }
        if (last_difference.empty()) keep_pictures(live, fresh);
        last_difference = difference + " (clock " + utc_text(t) + " UTC, pass " + std::to_string(passes) +
                          " after the clear; the pictures' passes read seconds " + std::to_string(live.shown_second) +
                          " and " + std::to_string(fresh.shown_second) + ")";
    }
    fail(std::string(kind) + ": not recovered within " + std::to_string(kMaxRounds) + " rounds: " + last_difference);
    return -1;
}

void Soak::check_clock_commands(const char* kind) {
    // A boot empties var/log: one command is the boot's own.
    const int commands = live_.clock_commands();
    if (commands > 1 && commands > reported_clock_commands_) {
        fail(std::string(kind) + ": the clock was set again within one boot: var/log/date.log holds " +
             std::to_string(commands) + " clock commands since the camera booted");
        reported_clock_commands_ = commands;
    }
}

// A stream at a size the daemon cannot draw must not keep showing a picture.
void Soak::check_hidden(const char* kind, int stream) {
    std::string problem;
    if (!live_.poll(&problem)) {
        fail(std::string(kind) + ": " + problem);
        return;
    }
    const RequestLogTail& log = live_.log();
    if (log.has_record(stream) && (log.last_record(stream).enable & 1) != 0) {
        fail(std::string(kind) + ": stream " + std::to_string(stream) +
             " cannot be drawn at its new size but its last accepted record (seq " +
             std::to_string(log.last_record(stream).seq) + ") still shows the overlay (enable 1), frozen");
    }
}

// Memory and descriptors of the long-running instance, first measured once it
// has been through every stream size (what a size loads is no growth).
void Soak::sample_memory(bool after_tour) {
    if (after_tour) toured_ = true;
    if (!toured_ || !live_.running()) return;
    const ProcessFigures now = live_.figures();
    if (now.rss_kib < 0) return;
    if (first_sample_.rss_kib < 0) {
        first_sample_ = now;
        first_sample_pass_ = live_.log().passes_begun();
        return;
    }
    const int64_t passes = live_.log().passes_begun() - first_sample_pass_;
    if (passes >= figures_.memory_passes) {
        figures_.memory_first = first_sample_;
        figures_.memory_last = now;
        figures_.memory_passes = passes;
        figures_.memory_note = "instance " + std::to_string(live_.instances()) + ", pid " + std::to_string(live_.pid());
    }
}

// After a fault the daemon did not recover from, later faults would all fail
// on its account: it is stopped and the camera booted again.
void Soak::reset_live(const char* kind) {
    fprintf(stderr, "[%s] after %s: rebooting the long-running camera\n", mode_.c_str(), kind);
    live_.stop();
    instance_passes_before_ += live_.log().passes_begun();
    live_.write_driver(base_);
    fs::copy(template_ + "/etc/init.d", live_.root().host_path("etc/init.d"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(template_ + "/proc", live_.root().host_path("proc"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    reported_clock_commands_ = 0;
    boot_live();
    std::string problem;
    if (!live_passes(1, &problem)) fail(std::string(kind) + ": after the reboot: " + problem);
}

StreamSetting& Soak::pick_stream(int* s) {
    *s = static_cast<int>(random_() % kSoakStreams);
    return base_.streams[*s];
}

// Restarts a daemon that keeps failing with `expected_status`, as the service
// manager does, until it has failed `min_failures` times.
void Soak::service_until_running(const char* kind, int expected_status, int min_failures) {
    int failures = 0;
    const int64_t deadline = steady_ms() + 20000;
    while (failures < min_failures && steady_ms() < deadline) {
        if (!live_.running()) {
            instance_passes_before_ += live_.log().passes_begun();
            if (live_.exit_status() != expected_status) {
                fail(std::string(kind) + ": the daemon ended with status " + std::to_string(live_.exit_status()) +
                     ", not " + std::to_string(expected_status));
            }
            ++failures;
            std::this_thread::sleep_for(std::chrono::milliseconds(kRestartDelayMs));
            ++figures_.restarts;
            start_live();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (failures < min_failures) fail(std::string(kind) + ": the daemon did not end as the refusal should end it");
}

// An instance started while the refusal stood may still end by it after the
// rule went; the one after it must run.
void Soak::settle_after_refusal(const char* kind, int expected_status) {
    std::string problem;
    const int64_t deadline = steady_ms() + 20000;
    while (steady_ms() < deadline) {
        if (!live_.running()) {
            instance_passes_before_ += live_.log().passes_begun();
            if (live_.exit_status() != expected_status) {
                fail(std::string(kind) + ": after the rule went the daemon ended with status " +
                     std::to_string(live_.exit_status()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kRestartDelayMs));
            ++figures_.restarts;
            start_live();
            continue;
        }
        if (!live_.poll(&problem)) break;
        // The rule refuses the third submission, the second pass's: an
        // instance runs again once that pass has ended.
        if (live_.log().pass_ended(2, 150)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fail(std::string(kind) + ": the daemon did not run again after the rule went");
}

void Soak::run_fault(const Kind& kind) {
    const char* name = kind.name;
    std::string problem;
    ++figures_.faults;
    DriverSetting cleared = base_;
    std::function<void()> clear = [] {};
    bool same_clock_first = false;
    const int64_t passes_before = instance_passes_before_ + live_.log().passes_begun();
    std::string detail;

    // What a file fault does to `rel` (under Qirel_Res) and how it is mended.
    auto file_fault = [&](const std::string& rel, char how, const std::string& replacement) {
        const std::string path = live_.resource(rel);
        detail = rel;
        if (how == 'v') {
            rename(path.c_str(), (path + ".gone").c_str());
            clear = [path] { rename((path + ".gone").c_str(), path.c_str()); };
            return;
        }
        const std::string original = pristine(rel);
        if (how == 'c') {
            if (truncate(path.c_str(), static_cast<off_t>(original.size() / 3)) != 0) fail(std::string(name) + ": truncate");
        } else {
            live_.replace_file(path, replacement);
        }
        clear = [this, path, original] { live_.replace_file(path, original); };
    };

    if (strcmp(name, "resize") == 0) {
        // Each size is a new state, compared at once; the tour ends where it began.
        const StreamSetting sizes[] = {{2, 2496, 1872}, {2, 848, 480}, {2, 1920, 1080}, {2, 1280, 720}};
        const int s = static_cast<int>(random_() % kSoakStreams);
        const StreamSetting original = base_.streams[s];
        fprintf(stderr, "[%s] %-18s stream %d\n", mode_.c_str(), name, s);
        std::vector<StreamSetting> tour(std::begin(sizes), std::end(sizes));
        std::shuffle(tour.begin(), tour.end(), random_);
        tour.push_back(original);
        for (const StreamSetting& size : tour) {
            stop_fresh();
            base_.streams[s] = size;
            live_.write_driver(base_);
            live_.poll(&problem);
            const int64_t at = live_.log().passes_begun();
            const int64_t took = compare_rounds(name, at, false, base_);
            if (took >= 0) {
                ++figures_.recoveries;
                figures_.worst_recovery = std::max(figures_.worst_recovery, took);
                fprintf(stderr, "[%s] %-18s at %ux%u the same as a fresh start %lld pass(es) after the change\n",
                        mode_.c_str(), name, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height),
                        static_cast<long long>(took));
            }
            supervise(false);
        }
        sample_memory(true);
        check_clock_commands(name);
        figures_.passes += instance_passes_before_ + live_.log().passes_begun() - passes_before;
        return;
    }

    int s = 0;
    StreamSetting& target = pick_stream(&s);
    const std::string folder = size_folder(target);
    const std::string glyphs = "ttf/" + glyph_number(target.width);
    bool restarts = kind.restarts;
    if (strcmp(name, "logo-vanish") == 0) {
        file_fault(folder + "osdlogo-8bit.bmp", 'v', "");
    } else if (strcmp(name, "logo-cut") == 0) {
        file_fault(folder + "osdlogo-8bit.bmp", 'c', "");
    } else if (strcmp(name, "logo-replace") == 0) {
        // A larger picture than the place has, where there is one.
        const std::string other = target.width == 2496 ? "osd_res_8bit_848_480/" : "osd_res_8bit_2496_1872/";
        file_fault(folder + "osdlogo-8bit.bmp", 'r', pristine(other + "osdlogo-8bit.bmp"));
    } else if (strcmp(name, "battery-vanish") == 0) {
        file_fault(folder + "battery/ba03-8bit.bmp", 'v', "");
    } else if (strcmp(name, "moon-vanish") == 0) {
        file_fault(folder + "moon", 'v', "");
    } else if (strcmp(name, "unit-cut") == 0) {
        file_fault(folder + "temp_hum/0" + std::to_string(1 + random_() % 2) + "-8bit.bmp", 'c', "");
    } else if (strcmp(name, "glyph-index-cut") == 0) {
        file_fault(glyphs + "_f_i.bin", 'c', "");
    } else if (strcmp(name, "glyph-mem-vanish") == 0) {
        file_fault(glyphs + "_f_m.bin", 'v', "");
    } else if (strcmp(name, "glyph-mem-replace") == 0) {
        file_fault(glyphs + "_f_m.bin", 'r', pristine(glyph_number(target.width) == "1" ? "ttf/2_f_m.bin" : "ttf/1_f_m.bin"));
    } else if (strcmp(name, "font-vanish") == 0) {
        file_fault("ttf/vector.ttf", 'v', "");
    } else if (strcmp(name, "font-cut") == 0) {
        file_fault("ttf/vector.ttf", 'c', "");
    } else if (strcmp(name, "timezone-vanish") == 0) {
        const std::string path = live_.root().host_path("proc/device-tree/kx_time_zone");
        const std::string original = read_file(path);
        detail = "kx_time_zone";
        unlink(path.c_str());
        clear = [this, path, original] { live_.replace_file(path, original); };
    } else if (strcmp(name, "refuse-queries") == 0) {
        DriverSetting refusing = base_;
        detail = random_() % 2 ? "fail stream_state" : "fail stream_format";
        refusing.fail_rules.push_back(detail);
        live_.write_driver(refusing);
        clear = [this] { live_.write_driver(base_); };
    } else if (strcmp(name, "stream-down") == 0) {
        DriverSetting down = base_;
        down.streams[s].state = random_() % 2 ? 0 : 1;
        detail = "stream " + std::to_string(s) + " state " + std::to_string(down.streams[s].state);
        live_.write_driver(down);
        clear = [this] { live_.write_driver(base_); };
    } else if (strcmp(name, "stream-unsupported") == 0) {
        DriverSetting odd = base_;
        odd.streams[s] = {2, 1024, 768};
        detail = "stream " + std::to_string(s) + " at 1024x768";
        live_.write_driver(odd);
        clear = [this] { live_.write_driver(base_); };
    } else if (strcmp(name, "clock-back") == 0) {
        const int64_t t = clock_.back(86400 + 3 * 3600 + 7);
        detail = "to " + utc_text(t) + " UTC";
        same_clock_first = true;  // a large step back is followed at once: compared at the stepped time
    } else if (strcmp(name, "clock-back-small") == 0) {
        const int64_t t = clock_.back(5);
        struct timespec mtime;
        clock_gettime(CLOCK_REALTIME, &mtime);
        live_.write_clock(t, mtime);
        detail = "to " + utc_text(t) + " UTC";
    } else if (strcmp(name, "restart") == 0) {
        const int status = live_.stop();
        instance_passes_before_ += live_.log().passes_begun();
        if (status != 0) fail(std::string(name) + ": the daemon ended with status " + std::to_string(status) + " on SIGTERM");
        ++figures_.restarts;
        start_live();
    } else if (strcmp(name, "refuse-submissions") == 0) {
        DriverSetting refusing = base_;
        refusing.fail_rules.push_back("fail set_overlay_insert 3");
        detail = "fail set_overlay_insert 3";
        live_.write_driver(refusing);
        service_until_running(name, 1, 2);
        live_.write_driver(base_);
        settle_after_refusal(name, 1);
    } else if (strcmp(name, "refuse-start") == 0) {
        DriverSetting refusing = base_;
        refusing.fail_rules.push_back("fail query_buf");
        detail = "fail query_buf";
        live_.write_driver(refusing);
        live_.stop();
        instance_passes_before_ += live_.log().passes_begun();
        start_live();
        // A driver that is not ready yet is waited for: the daemon keeps
        // running, and goes on by itself once the query is answered.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!live_.running()) {
            fail(std::string(name) + ": the daemon ended with status " + std::to_string(live_.exit_status()) +
                 " while the driver was not ready, instead of waiting");
            start_live();
        }
        live_.write_driver(base_);
    } else if (strncmp(name, "value-", 6) == 0) {
        // Both cameras hold the good value first; the fault hits the live one.
        static const char* const kValues[][2] = {{"temperature_c", "40\n"}, {"temperature_f", "104\n"},
                                                 {"camera_name", "Gate 3\n"}, {"battery", "2\n"}};
        const auto& value = kValues[random_() % 4];
        const std::string rel = std::string(kValuesFolder) + "/" + value[0];
        for (SoakCamera* camera : {&live_, &fresh_}) {
            fs::create_directories(camera->root().host_path(kValuesFolder));
            camera->replace_file(camera->root().host_path(rel), value[1]);
        }
        if (!live_passes(1, &problem) && live_.running()) fail(std::string(name) + ": before the fault: " + problem);
        const std::string path = live_.root().host_path(rel);
        const std::string good = value[1];
        detail = value[0];
        if (strcmp(name, "value-vanish") == 0) {
            unlink(path.c_str());
        } else if (strcmp(name, "value-cut") == 0) {
            live_.replace_file(path, good.substr(0, good.size() - 1));
        } else if (strcmp(name, "value-folder") == 0) {
            unlink(path.c_str());
            mkdir(path.c_str(), 0755);
        } else {
            const std::string fifo = path + ".fifo";
            mkfifo(fifo.c_str(), 0600);
            rename(fifo.c_str(), path.c_str());
        }
        clear = [this, path, good] {
            rmdir(path.c_str());
            live_.replace_file(path, good);
        };
    } else if (strcmp(name, "reload") == 0) {
        const std::string conf = live_.root().host_path("etc/stampel.conf");
        live_.replace_file(conf, std::string(kSoakConfig) + "date_order = YYYY-MM-DD\nclock = 12h\n");
        kill(live_.pid(), SIGHUP);
        if (!live_passes(2, &problem) && live_.running()) fail(std::string(name) + ": after a good reload: " + problem);
        live_.replace_file(conf, std::string(kSoakConfig) + "clock = 13h\n");
        kill(live_.pid(), SIGHUP);
        detail = "date_order and clock, then a bad clock";
        clear = [this, conf] {
            live_.replace_file(conf, kSoakConfig);
            kill(live_.pid(), SIGHUP);
        };
    } else if (strcmp(name, "missing-at-start") == 0) {
        file_fault(freetype_ ? "ttf/vector.ttf" : glyphs + (random_() % 2 ? "_f_i.bin" : "_f_m.bin"), 'v', "");
        live_.stop();
        instance_passes_before_ += live_.log().passes_begun();
        start_live();
    }
    fprintf(stderr, "[%s] %-18s %s\n", mode_.c_str(), name, detail.c_str());

    // The fault stands for two passes.
    if (strcmp(name, "refuse-submissions") != 0 && strcmp(name, "refuse-start") != 0) {
        if (!same_clock_first && !live_passes(2, &problem)) {
            if (live_.running()) fail(std::string(name) + ": while the fault stood: " + problem);
        }
    }
    if (strcmp(name, "stream-unsupported") == 0) check_hidden(name, s);
    if (strcmp(name, "clock-back-small") == 0) clock_.past_high();
    supervise(false);
    // The last round's fresh daemon is stopped before the clear, so that the
    // first comparison comes as soon after it as the fresh start allows.
    stop_fresh();
    clear();
    if (restarts && !live_.running()) supervise(true);
    live_.poll(&problem);
    const int64_t took = compare_rounds(name, live_.log().passes_begun(), same_clock_first, cleared);
    if (took >= 0) {
        ++figures_.recoveries;
        figures_.worst_recovery = std::max(figures_.worst_recovery, took);
        fprintf(stderr, "[%s] %-18s the same as a fresh start %lld pass(es) after the clear\n", mode_.c_str(), name,
                static_cast<long long>(took));
    }
    supervise(false);
    check_clock_commands(name);
    figures_.passes += instance_passes_before_ + live_.log().passes_begun() - passes_before;
    if (took < 0 || took > kAllowedPasses) reset_live(name);
}

int Soak::run(Figures* figures) {
    live_.write_driver(base_);
    boot_live();
    const auto start = std::chrono::steady_clock::now();
    std::string problem;
    // A first comparison of the two cameras before any fault: the oracle itself must hold.
    if (compare_rounds("start", 0, false, base_) < 0) reset_live("start");
    figures_.first_look = 0;  // the first look at a fresh start is no recovery
    std::vector<const Kind*> restarting, others;
    for (const Kind& k : kKinds) {
        if (!applies(k)) continue;
        if (!options_.only.empty() &&
            std::find(options_.only.begin(), options_.only.end(), k.name) == options_.only.end())
            continue;
        (k.restarts ? restarting : others).push_back(&k);
    }
    for (int cycle = 0;; ++cycle) {
        const double minutes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
        if (options_.minutes > 0 ? minutes >= options_.minutes : cycle >= options_.cycles) break;
        // Restarting faults first, then the size tour, then the rest in a
        // seeded order: the instance after the last restart lives through
        // every size before its memory is first measured.
        std::vector<const Kind*> order;
        if (cycle % options_.restart_every == 0) {
            std::vector<const Kind*> r = restarting;
            std::shuffle(r.begin(), r.end(), random_);
            order = r;
        }
        std::vector<const Kind*> o = others;
        std::shuffle(o.begin(), o.end(), random_);
        std::stable_partition(o.begin(), o.end(), [](const Kind* k) { return strcmp(k->name, "resize") == 0; });
        order.insert(order.end(), o.begin(), o.end());
        for (const Kind* k : order) run_fault(*k);
    }
    fresh_.stop();
    const int status = live_.stop();
    if (status != 0) fail("the long-running daemon ended with status " + std::to_string(status) + " on SIGTERM");
    // Flat: no descriptor more, and resident memory and its peak within a
    // few pages of the first measurement (the kernel's accounting moves).
    const ProcessFigures& a = figures_.memory_first;
    const ProcessFigures& b = figures_.memory_last;
    if (figures_.memory_passes > 0 &&
        (b.descriptors != a.descriptors || b.rss_kib > a.rss_kib + kMemorySlackKib || b.hwm_kib > a.hwm_kib + kMemorySlackKib)) {
        char buf[200];
        snprintf(buf, sizeof buf, "memory or descriptors grew over %lld passes: VmRSS %ld -> %ld KiB, VmHWM %ld -> %ld KiB, descriptors %d -> %d",
                 static_cast<long long>(figures_.memory_passes), a.rss_kib, b.rss_kib, a.hwm_kib, b.hwm_kib, a.descriptors, b.descriptors);
        fail(buf);
    }
    figures_.clock_rounds = clock_.rounds();
    figures_.anchors = std::to_string(clock_.anchors_passed()) + " of " + std::to_string(clock_.anchor_count());
    figures_.clock_high = clock_.high();
    *figures = figures_;
    return failures_.empty() ? 0 : 1;
}

void print_figures(const std::string& mode, const Figures& f) {
    fprintf(stderr, "[%s] clock: %lld steps, latest %s UTC, calendar marks crossed %s\n", mode.c_str(),
            static_cast<long long>(f.clock_rounds), utc_text(f.clock_high).c_str(), f.anchors.c_str());
    fprintf(stderr,
            "[%s] faults applied %lld, passes %lld, comparison rounds %lld, recoveries %lld (%lld at the first "
            "comparison after the clear), worst recovery %lld pass(es), restarts %lld\n",
            mode.c_str(), static_cast<long long>(f.faults), static_cast<long long>(f.passes),
            static_cast<long long>(f.rounds), static_cast<long long>(f.recoveries),
            static_cast<long long>(f.first_look), static_cast<long long>(f.worst_recovery),
            static_cast<long long>(f.restarts));
    fprintf(stderr,
            "[%s] memory over %lld passes (%s): VmRSS %ld -> %ld KiB, VmHWM %ld -> %ld KiB, descriptors %d -> %d\n",
            mode.c_str(), static_cast<long long>(f.memory_passes), f.memory_note.c_str(), f.memory_first.rss_kib,
            f.memory_last.rss_kib, f.memory_first.hwm_kib, f.memory_last.hwm_kib, f.memory_first.descriptors,
            f.memory_last.descriptors);
}

[[noreturn]] void usage(const char* argv0) {
    fprintf(stderr,
            "usage: %s [--mode both|fastosd|freetype] [--only KIND,...] [--seed N] [--cycles N] [--minutes M]\n"
            "          [--restart-every N] [--clock compressed|real] [--keep DIR] [--list]\n",
            argv0);
    exit(2);
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) if (!item.empty()) out.push_back(item);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(argv[0]);
            return argv[++i];
        };
        if (a == "--mode") {
            const std::string m = value();
            if (m == "both") options.modes = {"fastosd", "freetype"};
            else if (m == "fastosd" || m == "freetype") options.modes = {m};
            else usage(argv[0]);
        } else if (a == "--only") {
            options.only = split(value());
            for (const std::string& k : options.only)
                if (find_kind(k) == nullptr) {
                    fprintf(stderr, "unknown fault kind %s (--list names them)\n", k.c_str());
                    return 2;
                }
        } else if (a == "--seed") {
            options.seed = static_cast<unsigned>(strtoul(value().c_str(), nullptr, 10));
        } else if (a == "--cycles") {
            options.cycles = atoi(value().c_str());
        } else if (a == "--minutes") {
            options.minutes = atof(value().c_str());
        } else if (a == "--restart-every") {
            options.restart_every = std::max(1, atoi(value().c_str()));
        } else if (a == "--clock") {
            const std::string c = value();
            if (c != "compressed" && c != "real") usage(argv[0]);
            options.real_time = c == "real";
        } else if (a == "--keep") {
            options.keep = value();
        } else if (a == "--list") {
            for (const Kind& k : kKinds)
                printf("%-19s %s%s\n", k.name, k.what, k.fastosd && k.freetype ? "" : k.fastosd ? " (same-as-fast-OSD mode)" : " (FreeType mode)");
            return 0;
        } else {
            usage(argv[0]);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    TempSimRoot example;
    const ProgramResult made = run_program("stampel-mkroot", {"--force", example.path()}, {}, 60000);
    if (made.exit_status != 0) {
        fprintf(stderr, "stampel-mkroot failed: %s%s\n", made.out.c_str(), made.err.c_str());
        return 1;
    }
    fprintf(stderr, "recovery soak: seed %u, modes", options.seed);
    for (const std::string& m : options.modes) fprintf(stderr, " %s", m.c_str());
    fprintf(stderr, "\n");
    std::vector<std::string> failures;
    for (const std::string& mode : options.modes) {
        Figures figures;
        Soak soak(options, mode, example.path());
        soak.run(&figures);
        print_figures(mode, figures);
        failures.insert(failures.end(), soak.failures().begin(), soak.failures().end());
    }
    for (const std::string& f : failures) fprintf(stderr, "FAILED %s\n", f.c_str());
    fprintf(stderr, "recovery soak: %s (%zu oracle failure(s))\n", failures.empty() ? "PASSED" : "FAILED",
            failures.size());
    return failures.empty() ? 0 : 1;
}
