// SPDX-License-Identifier: MIT

#include "recovery_camera.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Relative to the simulated root; resource() joins it to the root's host path.
constexpr char kResources[] = "etc/init.d/Qirel_Res/";

// Sizes the vector from fstat, then reads with pread from rising offsets until the size is
// reached. A short read or an error stops the loop, and the vector is cut to what arrived. A
// missing file, or one that fstat reports as size 0, gives an empty vector.
std::vector<uint8_t> read_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    close(fd);
    return bytes;
}

// Returns the number after "key:" in /proc/<pid>/status, with atol skipping the spaces. For
// example, "VmRSS:    5120 kB" gives 5120. Requiring ':' right after the key keeps a longer key
// with the same prefix from matching. The result is -1 when the file cannot be opened or the key
// is absent.
long status_kib(pid_t pid, const char* key) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    std::unique_ptr<FILE, decltype(&fclose)> f(fopen(path, "r"), &fclose);
    if (!f) return -1;
    char line[256];
    const size_t n = strlen(key);
    while (fgets(line, sizeof line, f.get()) != nullptr) {
        if (strncmp(line, key, n) == 0 && line[n] == ':') return atol(line + n + 1);
    }
    return -1;
}

// Deleter that lets unique_ptr close the directory on every return path.
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Counts entries of /proc/<pid>/fd, skipping names that begin with '.', which covers "." and "..".
// Returns -1 when the directory cannot be opened.
int open_descriptors(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/fd", static_cast<int>(pid));
    std::unique_ptr<DIR, DirCloser> dir(opendir(path));
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir.get())) n += e->d_name[0] != '.';
    return n;
}

// The areas of a record that cover pixel (x, y), for a message.
std::string areas_at(const StreamPicture& p, uint32_t x, uint32_t y) {
    // Bit 0 of the record's enable hides every area. Each area is tested half-open, so an area
    // 100x30 at (10,20) covers x 10 to 109 and y 20 to 49. Matches are listed in index order.
    if (!p.has_record) return "no record";
    if ((p.record.enable & 1) == 0) return "record hides the overlay";
    std::string out;
    for (int a = 0; a < kInsertAreaCount; ++a) {
        const InsertArea& area = p.record.areas[a];
        if (area.enable == 0 || x < area.start_x || y < area.start_y || x >= area.start_x + area.width ||
            y >= area.start_y + area.height)
            continue;
        char buf[96];
        snprintf(buf, sizeof buf, "%sarea %d %ux%u at (%u,%u)", out.empty() ? "" : ", ", a, area.width, area.height,
                 area.start_x, area.start_y);
        out += buf;
    }
    return out.empty() ? "no area" : out;
}

// The enabled areas of a record in one line: what a stream shows, roughly.
std::string area_list(const StreamPicture& p) {
    // Each enabled area becomes " index:WxH@x,y", and substr(1) drops the leading space of the
    // first entry.
    if (!p.has_record) return "none";
    if ((p.record.enable & 1) == 0) return "hidden";
    std::string out;
    for (int a = 0; a < kInsertAreaCount; ++a) {
        const InsertArea& area = p.record.areas[a];
        char buf[64];
        if (area.enable == 0) continue;
        snprintf(buf, sizeof buf, " %d:%ux%u@%u,%u", a, area.width, area.height, area.start_x, area.start_y);
        out += buf;
    }
    return out.empty() ? "no area" : out.substr(1);
}

}  // namespace

// Builds the text of the simulated driver file that write_driver() installs. It holds the
// buffer_size line, then one "stream s state width height" line per soak stream, then each fail
// rule verbatim on its own line.
std::string DriverSetting::text() const {
    std::string out = "buffer_size 2113536\n";
    char line[64];
    for (int s = 0; s < kSoakStreams; ++s) {
        snprintf(line, sizeof line, "stream %d %d %u %u\n", s, streams[s].state, streams[s].width, streams[s].height);
        out += line;
    }
    for (const std::string& rule : fail_rules) out += rule + "\n";
    return out;
}

// Only these four exact sizes count; any other size, a swapped width and height included, is
// false.
bool drawable_size(uint32_t width, uint32_t height) {
    return (width == 1920 && height == 1080) || (width == 1280 && height == 720) || (width == 848 && height == 480) ||
           (width == 2496 && height == 1872);
}

// Only streams encoding in both pictures are compared, and the first whose RGB bytes differ gives
// the message. An empty string means no difference. A size mismatch is reported on its own.
// Otherwise the scan steps three bytes a pixel to the first differing pixel. For example, with
// width 1920, pixel index 3845 gives (5,2). The message is cut to the 2048-byte buffer.
std::string picture_difference(const Picture& live, const Picture& fresh) {
    for (int s = 0; s < kSoakStreams; ++s) {
        const StreamPicture& l = live.streams[s];
        const StreamPicture& f = fresh.streams[s];
        if (!l.encoding || !f.encoding) continue;
        if (l.frame.rgb == f.frame.rgb) continue;
        char buf[2048];
        if (l.frame.width != f.frame.width || l.frame.height != f.frame.height) {
            snprintf(buf, sizeof buf, "stream %d: frame %ux%u against %ux%u", s, l.frame.width, l.frame.height,
                     f.frame.width, f.frame.height);
            return buf;
        }
        size_t first = 0;
        while (first + 3 <= l.frame.rgb.size() && memcmp(&l.frame.rgb[first], &f.frame.rgb[first], 3) == 0) first += 3;
        const uint32_t x = static_cast<uint32_t>(first / 3 % l.frame.width);
        const uint32_t y = static_cast<uint32_t>(first / 3 / l.frame.width);
        snprintf(buf, sizeof buf,
                 "stream %d (%ux%u): first differing pixel (%u,%u) is %u,%u,%u in the long-running daemon's picture "
                 "[%s] and %u,%u,%u in the fresh one's [%s]; areas shown: long-running {%s}, fresh {%s}",
                 s, l.frame.width, l.frame.height, x, y, l.frame.rgb[first], l.frame.rgb[first + 1],
                 l.frame.rgb[first + 2], areas_at(l, x, y).c_str(), f.frame.rgb[first], f.frame.rgb[first + 1],
                 f.frame.rgb[first + 2], areas_at(f, x, y).c_str(), area_list(l).c_str(), area_list(f).c_str());
        return buf;
    }
    return "";
}

SoakCamera::SoakCamera(const std::string& name, const std::string& template_root, std::vector<std::string> args)
    : name_(name), args_(std::move(args)), log_(root_.host_path(kRequestLogPath), 0, kSoakStreams - 1) {
    // Copies the template tree into this camera's root, overwriting anything already there.
    fs::copy(template_root, root_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

SoakCamera::~SoakCamera() {
    // running() may reap a program that has already ended, in which case nothing is signalled.
    if (program_ && running()) stop();
}

std::string SoakCamera::resource(const std::string& rel) const { return root_.host_path(kResources + rel); }

// Writes a sibling ".soak-new" file, which is closed when its scope ends, then renames it over the
// target. A reader of the path therefore sees either the old contents or all of the new ones.
void SoakCamera::replace_file(const std::string& host_path, const std::string& bytes) const {
    const std::string temp = host_path + ".soak-new";
    fs::create_directories(fs::path(host_path).parent_path());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    rename(temp.c_str(), host_path.c_str());
}

void SoakCamera::write_driver(const DriverSetting& setting) {
    // Kept so that capture() knows each stream's state and size.
    driver_ = setting;
    replace_file(root_.host_path("dev/iav"), setting.text());
}

// The times are set after replace_file, because the rename installs a new file whose times would
// otherwise be those of its writing.
void SoakCamera::write_clock(int64_t seconds, const struct timespec& mtime) {
    const std::string path = root_.host_path("sim/clock");
    char text[32];
    snprintf(text, sizeof text, "%lld\n", static_cast<long long>(seconds));
    replace_file(path, text);
    const struct timespec times[2] = {mtime, mtime};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void SoakCamera::new_boot() {
    // Empties run and var, as a reboot would, and counts the boots.
    root_.remove("run");
    root_.remove("var");
    ++boots_;
}

// Counts newline characters, so a last line with no newline is not counted.
int SoakCamera::clock_commands() const {
    const std::string text = root_.read_file("var/log/date.log");
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

void SoakCamera::start() {
    // The log starts afresh in each process; a new file tells the tail so.
    root_.remove(kRequestLogPath);
    // exit_status_ goes back to -1 so that running() asks the new process. The root reaches the
    // daemon through STAMPEL_SIM_ROOT.
    log_.reset();
    program_ = std::make_unique<RunningProgram>("stampel", args_,
                                                std::vector<std::string>{"STAMPEL_SIM_ROOT=" + root_.path()});
    exit_status_ = -1;
    ++instances_;
}

bool SoakCamera::running() {
    // The first time the program is seen to have ended, its status is stored. Later calls answer
    // from exit_status_ without asking the process again.
    if (!program_) return false;
    if (exit_status_ >= 0) return false;
    if (!program_->has_exited()) return true;
    exit_status_ = program_->wait(0).exit_status;
    return false;
}

int SoakCamera::stop() {
    // A program that has already ended just returns its stored status. Otherwise it sends SIGTERM
    // and waits with a limit of 10000.
    if (!running()) return exit_status_;
    program_->send_signal(SIGTERM);
    exit_status_ = program_->wait(10000).exit_status;
    return exit_status_;
}

pid_t SoakCamera::pid() const { return program_ ? program_->pid() : -1; }

// Without a pid every figure keeps its default. Each figure is -1 when its /proc entry cannot be
// read.
ProcessFigures SoakCamera::figures() const {
    ProcessFigures f;
    const pid_t p = pid();
    if (p <= 0) return f;
    f.rss_kib = status_kib(p, "VmRSS");
    f.hwm_kib = status_kib(p, "VmHWM");
    f.descriptors = open_descriptors(p);
    return f;
}

std::string SoakCamera::output() const { return program_ ? program_->out_so_far() : std::string(); }

bool SoakCamera::poll(std::string* problem) {
    // Advances the log tail. On failure, the log's error is prefixed with the camera's name.
    if (log_.poll()) return true;
    *problem = name_ + ": " + log_.error();
    return false;
}

// Polls every 5 ms until a pass numbered above after has begun and the log reports it ended. The
// number of that pass is stored in *pass. The deadline is compared with steady_ms(), and the
// message says whether the daemon is still running.
bool SoakCamera::wait_pass_after(int64_t after, int64_t deadline_ms, int64_t* pass, std::string* problem) {
    for (;;) {
        if (!poll(problem)) return false;
        const int64_t begun = log_.passes_begun();
        if (begun > after && log_.pass_ended(begun, 150)) {
            *pass = begun;
            return true;
        }
        if (steady_ms() >= deadline_ms) {
            char buf[160];
            snprintf(buf, sizeof buf, "%s: no pass ended after pass %lld in time (%lld begun, daemon %s)",
                     name_.c_str(), static_cast<long long>(after), static_cast<long long>(begun),
                     running() ? "running" : "ended");
            *problem = buf;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// The seconds of the last clock line in the daemon's output, or -1.
int64_t last_clock_second(const std::string& output) {
    // Finds the last marker, then the first " t:" after it, and parses the decimal that follows.
    // For example, "] g_update_stream_id:1 t:1797192006" gives 1797192006.
    static const char kClockLine[] = "] g_update_stream_id:";
    const size_t line = output.rfind(kClockLine);
    if (line == std::string::npos) return -1;
    const size_t t = output.find(" t:", line);
    if (t == std::string::npos) return -1;
    return strtoll(output.c_str() + t + 3, nullptr, 10);
}

}  // namespace

bool SoakCamera::capture(Picture* picture, int64_t deadline_ms, std::string* problem) {
    const std::string buffer_path = root_.host_path("var/iav/overlay.buf");
    for (;;) {
        if (!poll(problem)) return false;
        // The consumed count and the pass number are taken before the read so that they can be
        // compared afterwards.
        const uint64_t before = log_.consumed();
        const int64_t pass = log_.passes_begun();
        // A pass in progress may be writing the buffer: only between passes.
        if (log_.pass_ended(pass, 150)) {
            const std::vector<uint8_t> buffer = read_bytes(buffer_path);
            if (!poll(problem)) return false;
            // Accepts the buffer only if the log consumed nothing new and no pass began during the
            // read. Otherwise it tries again after 5 ms until the deadline.
            if (log_.consumed() == before && log_.passes_begun() == pass) {
                picture->pass = pass;
                // Uses the last clock line in the daemon's output, or -1 if there is none.
                picture->shown_second = last_clock_second(output());
                for (int s = 0; s < kSoakStreams; ++s) {
                    StreamPicture& sp = picture->streams[s];
                    const StreamSetting& setting = driver_.streams[s];
                    // Follows the setting last given to write_driver(): state 2 with a nonzero
                    // width and height.
                    sp.encoding = setting.state == 2 && setting.width > 0 && setting.height > 0;
                    sp.has_record = log_.has_record(s);
                    sp.record = log_.last_record(s);
                    // Cleared so that a stream that is not encoding carries an empty frame.
                    sp.frame = Frame();
                    if (!sp.encoding) continue;
                    draw_test_frame(&sp.frame, setting.width, setting.height);
                    std::vector<std::string> warnings;
                    // Areas are drawn only when a record exists and its bit 0 shows the overlay.
                    // The first warning from drawing fails the capture.
                    if (sp.has_record && (sp.record.enable & 1) != 0) draw_areas(&sp.frame, sp.record, buffer, &warnings);
                    if (!warnings.empty()) {
                        *problem = name_ + ": stream " + std::to_string(s) + ": " + warnings.front();
                        return false;
                    }
                }
                return true;
            }
        }
        if (steady_ms() >= deadline_ms) {
            *problem = name_ + ": the daemon was never idle long enough to read its buffer";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
