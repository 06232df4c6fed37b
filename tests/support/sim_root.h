// SPDX-License-Identifier: MIT
//
// Helpers for tests: a temporary simulator root and running the real programs
// against it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A fresh folder under the system temp folder, removed with everything in it
// when the object goes away.
class TempSimRoot {
public:
    TempSimRoot();
    ~TempSimRoot();
    TempSimRoot(const TempSimRoot&) = delete;
    TempSimRoot& operator=(const TempSimRoot&) = delete;

    const std::string& path() const { return path_; }
    // Absolute host path of a path inside the root ("dev/iav" or "/dev/iav").
    std::string host_path(const std::string& rel) const;
    // Writes a file (creating its folders) with exactly these bytes.
    void write_file(const std::string& rel, const std::string& content) const;
    // Whole content of a file; empty when it does not exist.
    std::string read_file(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    void remove(const std::string& rel) const;
    // Runs `make` (a tool that writes a whole root, and refuses a folder
    // that is not empty) on the root emptied of the files the root writes
    // when it is made, and writes them again after.
    template <typename F>
    auto made_by(F make) const {
        remove("sim");
        auto result = make();
        write_own_files();
        return result;
    }
    void write_own_files() const;
    // Points STAMPEL_SIM_ROOT at this root for in-process code.
    void use_in_process() const;

private:
    std::string path_;
};

// A minimal driver description: the default buffer and the given stream lines.
std::string driver_config(const std::vector<std::string>& extra_lines = {});

// Path of a program built by this project ("stampel", "stampel-snapshot", ...).
std::string program_path(const std::string& name);

struct ProgramResult {
    int exit_status = -1;   // exit code, or 128 + signal when killed
    std::string out;        // standard output
    std::string err;        // standard error
};

// A program started in the background with its output sent to files, or
// its standard output to `stdout_fd` and its standard error to `stderr_fd`
// when they are given.
class RunningProgram {
public:
    RunningProgram(const std::string& name, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}, int stdout_fd = -1, int stderr_fd = -1);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    void send_signal(int sig) const;
    // Whether the program has ended (it is reaped, not killed).
    bool has_exited();
    // Waits up to timeout_ms for the program to end; kills it past that.
    ProgramResult wait(int timeout_ms = 10000);
    // Output so far (the program may still run).
    std::string out_so_far() const;

private:
    pid_t pid_ = -1;
    std::string out_path_;
    std::string err_path_;
    bool finished_ = false;
    bool reaped_ = false;
    int status_ = 0;
};

// Runs a program to its end (killed after timeout_ms) with extra environment
// entries "NAME=value". Programs run through STAMPEL_TEST_EMULATOR when set.
ProgramResult run_program(const std::string& name, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {}, int timeout_ms = 10000);

// Polls `condition` every 10 ms until it holds or timeout_ms pass (measured
// on the monotonic clock).
template <typename F>
bool wait_until(F condition, int timeout_ms);

std::vector<std::string> split_lines(const std::string& text);

// Whether `text` ends with `tail`.
bool ends_with(const std::string& text, const std::string& tail);

#include "support/sim_root_inl.h"
