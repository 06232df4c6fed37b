// SPDX-License-Identifier: MIT
//
// A simulated camera of the recovery soak: a root copied from a complete
// example camera, the driver description the soak controls, the daemon run on
// it as a service manager would run it, and what its streams show, decoded
// from the accepted records and the buffer bytes they point at.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "frame_render.h"
#include "request_log_tail.h"
#include "support/sim_root.h"

constexpr int kSoakStreams = 2;  // the daemon draws on -s 0,1

struct StreamSetting {
    int state = 2;
    uint32_t width = 0;
    uint32_t height = 0;
};

// What dev/iav says: two streams and the driver's refusals.
struct DriverSetting {
    StreamSetting streams[kSoakStreams];
    std::vector<std::string> fail_rules;  // "fail set_overlay_insert 3", ...
    std::string text() const;
};

// Whether the daemon has a layout for this stream size.
bool drawable_size(uint32_t width, uint32_t height);

// What one stream shows: the test frame with the last accepted record's
// areas blended over it (the bare frame when the record hides the overlay or
// there is none), or nothing when the stream is not encoding.
struct StreamPicture {
    bool encoding = false;
    bool has_record = false;
    InsertRecord record;
    Frame frame;
};

struct Picture {
    int64_t pass = 0;  // the daemon's pass the picture is from
    // The clock's seconds its last stream-pass read (its clock line), or -1.
    int64_t shown_second = -1;
    StreamPicture streams[kSoakStreams];
};

// Says how two pictures differ ("" when they are the same): the first pixel
// that differs and the areas of both records that cover it.
std::string picture_difference(const Picture& live, const Picture& fresh);

struct ProcessFigures {
    long rss_kib = -1;
    long hwm_kib = -1;
    int descriptors = -1;
};

class SoakCamera {
public:
    // Copies the example camera at `template_root`; `args` are the daemon's.
    SoakCamera(const std::string& name, const std::string& template_root, std::vector<std::string> args);
    ~SoakCamera();
    SoakCamera(const SoakCamera&) = delete;
    SoakCamera& operator=(const SoakCamera&) = delete;

    const std::string& name() const { return name_; }
    const TempSimRoot& root() const { return root_; }
    std::string resource(const std::string& rel) const;  // host path under Qirel_Res

    void write_driver(const DriverSetting& setting);
    const DriverSetting& driver() const { return driver_; }
    // Writes sim/clock with `seconds` and sets its modification time.
    void write_clock(int64_t seconds, const struct timespec& mtime);
    // Writes a file atomically (a new inode) over whatever is there.
    void replace_file(const std::string& host_path, const std::string& bytes) const;

    // A new boot: the run-time folder and the clock log start empty, the
    // driver's memory is cleared.
    void new_boot();
    int boots() const { return boots_; }
    // Clock commands logged in var/log/date.log.
    int clock_commands() const;

    void start();
    bool running();
    // The exit status of the last instance once it ended (-1 while it runs).
    int exit_status() const { return exit_status_; }
    // SIGTERM, then waits for the end; returns the exit status.
    int stop();
    int instances() const { return instances_; }
    pid_t pid() const;
    ProcessFigures figures() const;
    std::string output() const;

    RequestLogTail& log() { return log_; }
    // Polls the log; false with a message when it holds a broken line.
    bool poll(std::string* problem);
    // Waits until a pass that began after `after` has ended; false past the deadline.
    bool wait_pass_after(int64_t after, int64_t deadline_ms, int64_t* pass, std::string* problem);
    // Reads what every stream shows while no request is made (the log does
    // not grow while the buffer is read); false past the deadline.
    bool capture(Picture* picture, int64_t deadline_ms, std::string* problem);

private:
    std::string name_;
    TempSimRoot root_;
    std::vector<std::string> args_;
    DriverSetting driver_;
    std::unique_ptr<RunningProgram> program_;
    RequestLogTail log_;
    int exit_status_ = -1;
    int instances_ = 0;
    int boots_ = 0;
};
