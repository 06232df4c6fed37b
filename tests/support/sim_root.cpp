// SPDX-License-Identifier: MIT

#include "support/sim_root.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string temp_dir() {
    // An empty TMPDIR counts as unset.
    const char* t = getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

std::string make_temp(const std::string& stem) {
    std::string pattern = temp_dir() + "/" + stem + "XXXXXX";
    // mkdtemp rewrites the six X's in place, so it needs a writable NUL-terminated copy. It
    // creates the folder, and a failure throws.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return buf.data();
}

std::string slurp(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits STAMPEL_TEST_EMULATOR ("qemu-arm -L /usr/arm-linux-gnueabihf") into words.
std::vector<std::string> emulator_words() {
    std::vector<std::string> words;
    const char* e = getenv("STAMPEL_TEST_EMULATOR");
    // Unset means no emulator, so the program runs directly.
    if (!e) return words;
    std::string s(e);
    for (char& c : s) if (c == ';') c = ' ';  // CMake lists use ';'
    std::istringstream in(s);
    // Words split at whitespace only, with no quoting.
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

pid_t spawn(const std::string& name, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& out_path,
            const std::string& err_path, int stdout_fd = -1, int stderr_fd = -1) {
    // The emulator's words come first, so the program path becomes the emulator's argument.
    std::vector<std::string> argv = emulator_words();
    argv.push_back(program_path(name));
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Both files are created and truncated even when stdout_fd or stderr_fd replaces them, so
        // wait() always finds them.
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        // _exit, not exit, so the child runs none of the parent's exit handlers or stdio flushes.
        // 127 marks a start that failed.
        if (out < 0 || err < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(stdout_fd >= 0 ? stdout_fd : out, 1);
        dup2(stderr_fd >= 0 ? stderr_fd : err, 2);
        // putenv keeps the pointer it is given, so each string is a strdup copy that lives until
        // exec.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        // The test runner may block signals; the child starts clean.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        // execvp searches PATH, which an emulator named by a bare word needs.
        execvp(cargv[0], cargv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

// A root stands for a daemon built long ago, so that the tests' fixed dates
// (2021 and earlier) are times the clock can rightly read; the tests of a
// clock that cannot be right write a day of their own.
TempSimRoot::TempSimRoot() : path_(make_temp("stampel-test-")) { write_own_files(); }

void TempSimRoot::write_own_files() const { write_file("sim/build_time", "-62135596800\n"); }

TempSimRoot::~TempSimRoot() {
    // The error_code form keeps the destructor from throwing.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempSimRoot::host_path(const std::string& rel) const {
    // A leading slash is not doubled, so "/dev/iav" and "dev/iav" name the same host file.
    if (!rel.empty() && rel[0] == '/') return path_ + rel;
    return path_ + "/" + rel;
}

void TempSimRoot::write_file(const std::string& rel, const std::string& content) const {
    std::string p = host_path(rel);
    // Parent folders are made first. Binary mode and the string's own length keep embedded NULs,
    // and an existing file is truncated.
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string TempSimRoot::read_file(const std::string& rel) const { return slurp(host_path(rel)); }

bool TempSimRoot::exists(const std::string& rel) const { return fs::exists(host_path(rel)); }

void TempSimRoot::remove(const std::string& rel) const {
    std::error_code ec;
    // Removes a file or a whole folder. A missing path is no error.
    fs::remove_all(host_path(rel), ec);
}

// Overwrites any earlier root, so the last call wins for the whole process.
void TempSimRoot::use_in_process() const { setenv("STAMPEL_SIM_ROOT", path_.c_str(), 1); }

std::string driver_config(const std::vector<std::string>& extra_lines) {
    // The buffer-size line always comes first, then each extra line with its own newline.
    std::string text = "buffer_size 2113536\n";
    for (const std::string& line : extra_lines) text += line + "\n";
    return text;
}

std::string program_path(const std::string& name) { return std::string(STAMPEL_BINARY_DIR) + "/bin/" + name; }

RunningProgram::RunningProgram(const std::string& name, const std::vector<std::string>& args,
                               const std::vector<std::string>& env, int stdout_fd, int stderr_fd) {
    // out and err share one fresh folder, which the destructor removes.
    std::string dir = make_temp("stampel-out-");
    out_path_ = dir + "/out";
    err_path_ = dir + "/err";
    pid_ = spawn(name, args, env, out_path_, err_path_, stdout_fd, stderr_fd);
}

RunningProgram::~RunningProgram() {
    // A child that was never reaped is killed and waited for, so it neither outlives the test nor
    // stays a zombie.
    if (!finished_ && !reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(fs::path(out_path_).parent_path(), ec);
}

void RunningProgram::send_signal(int sig) const {
    // Once the child is reaped, its pid may belong to another process, so no signal is sent.
    if (!finished_ && !reaped_ && pid_ > 0) kill(pid_, sig);
}

bool RunningProgram::has_exited() {
    if (!reaped_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

ProgramResult RunningProgram::wait(int timeout_ms) {
    ProgramResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline && !has_exited()) usleep(5000);
    if (!has_exited()) {
        // On timeout the program is killed, so a hang reports 128 + 9 = 137.
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    const int status = status_;
    finished_ = true;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exit_status = 128 + WTERMSIG(status);
    result.out = slurp(out_path_);
    result.err = slurp(err_path_);
    return result;
}

// The output may end mid-line while the program is still writing.
std::string RunningProgram::out_so_far() const { return slurp(out_path_); }

ProgramResult run_program(const std::string& name, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, int timeout_ms) {
    RunningProgram program(name, args, env);
    return program.wait(timeout_ms);
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool ends_with(const std::string& text, const std::string& tail) {
    // The size check comes first so that the offset cannot wrap below zero.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
