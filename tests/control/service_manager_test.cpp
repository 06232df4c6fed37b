// SPDX-License-Identifier: MIT
//
// The daemon under a service manager: notifications to a stand-in for
// systemd's socket, and the error lines' level on a stand-in journal stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/journal_stream.h"
#include "control/service_notify.h"
#include "support/fastosd_resources.h"
#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

const std::vector<std::string> kStreams = {"stream 0 2 1280 720", "stream 1 2 1920 1080"};

// A stand-in for the service manager's notification socket: a datagram
// socket bound at `address`, a path or "@name" (the abstract namespace), as
// NOTIFY_SOCKET names it.
class StandInManager {
public:
    explicit StandInManager(const std::string& address) : address_(address) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        memcpy(a.sun_path, address.data(), address.size());
        if (address[0] == '@') a.sun_path[0] = '\0';
        const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), size) == 0;
    }
    ~StandInManager() {
        if (fd_ >= 0) close(fd_);
    }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    bool bound() const { return bound_; }
    const std::string& address() const { return address_; }
    // The next datagram that comes within timeout_ms, or "" when none does.
    std::string next(int timeout_ms) {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return "";
        char buf[256];
        const ssize_t got = recv(fd_, buf, sizeof buf, 0);
        return got > 0 ? std::string(buf, static_cast<size_t>(got)) : "";
    }

private:
    std::string address_;
    int fd_ = -1;
    bool bound_ = false;
};

// Sets or clears the notification variables for in-process use, and clears
// them again at the end.
class NotifyEnvironment {
public:
    NotifyEnvironment(const char* socket, const char* watchdog_usec, const char* watchdog_pid) {
        set("NOTIFY_SOCKET", socket);
        set("WATCHDOG_USEC", watchdog_usec);
        set("WATCHDOG_PID", watchdog_pid);
        service_notify_start();
    }
    ~NotifyEnvironment() {
        for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"}) unsetenv(name);
        service_notify_reset();
    }

private:
    static void set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
};

// A datagram is queued when sendto returns: whatever was sent is there now.
constexpr int kNow = 0;

TEST(ServiceNotify, SaysReadyOnceThenPetsTheWatchdogEveryHalfPeriod) {
    TempSimRoot dir;
    for (const std::string& address : {dir.path() + "/notify", "@stampel-test-" + std::to_string(getpid())}) {
        SCOPED_TRACE(address);
        StandInManager manager(address);
        ASSERT_TRUE(manager.bound());
        NotifyEnvironment env(address.c_str(), "2000000", nullptr);  // 2 s: a pet every second
        service_pass_done_at(100);
        EXPECT_EQ(manager.next(kNow), "READY=1");
        for (long long ms : {600LL, 1099LL}) {
            service_pass_done_at(ms);
            EXPECT_EQ(manager.next(kNow), "") << ms;
        }
        service_pass_done_at(1100);
        EXPECT_EQ(manager.next(kNow), "WATCHDOG=1");
        service_pass_done_at(2099);
        EXPECT_EQ(manager.next(kNow), "");
        // A late pass pets at once, and the next pet is a half period after it.
        service_pass_done_at(5000);
        EXPECT_EQ(manager.next(kNow), "WATCHDOG=1");
        service_pass_done_at(5999);
        EXPECT_EQ(manager.next(kNow), "");
        // Start-up is over: no more extensions.
        service_still_starting_at(9000);
        EXPECT_EQ(manager.next(kNow), "");
    }
}

TEST(ServiceNotify, ExtendsTheStartWhileItWaitsAtMostEveryFiveSeconds) {
    TempSimRoot dir;
    StandInManager manager(dir.path() + "/notify");
    ASSERT_TRUE(manager.bound());
    NotifyEnvironment env(manager.address().c_str(), nullptr, nullptr);
    const std::string extension = "EXTEND_TIMEOUT_USEC=20000000";
    service_still_starting_at(1000);
    EXPECT_EQ(manager.next(kNow), extension);
    service_still_starting_at(5999);
    EXPECT_EQ(manager.next(kNow), "");
    service_still_starting_at(6000);
    EXPECT_EQ(manager.next(kNow), extension);
    // Without WATCHDOG_USEC: ready, and no pets.
    service_pass_done_at(7000);
    EXPECT_EQ(manager.next(kNow), "READY=1");
    service_pass_done_at(700000);
    EXPECT_EQ(manager.next(kNow), "");
}

TEST(ServiceNotify, PetsOnlyItsOwnWatchdogAndIgnoresAnAddressItCannotUse) {
    TempSimRoot dir;
    StandInManager manager(dir.path() + "/notify");
    ASSERT_TRUE(manager.bound());
    const std::string own = std::to_string(getpid());
    const std::string other = std::to_string(getpid() + 1);
    const std::string relative = "relative-notify";  // NOTIFY_SOCKET must be absolute or abstract
    struct Case {
        const char* socket;
        const char* watchdog_pid;
        const char* usec;
        std::vector<std::string> sent;  // after a first pass and a pass 10 s later
    };
    const Case cases[] = {
        {manager.address().c_str(), own.c_str(), "1000000", {"READY=1", "WATCHDOG=1"}},
        {manager.address().c_str(), other.c_str(), "1000000", {"READY=1"}},
        {manager.address().c_str(), nullptr, "0", {"READY=1"}},
        {manager.address().c_str(), nullptr, "12abc", {"READY=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.watchdog_pid ? c.watchdog_pid : "-") + " " + c.usec);
        NotifyEnvironment env(c.socket, c.usec, c.watchdog_pid);
        service_pass_done_at(0);
        service_pass_done_at(10000);
        std::vector<std::string> sent;
        for (std::string s = manager.next(kNow); !s.empty(); s = manager.next(kNow)) sent.push_back(s);
        EXPECT_EQ(sent, c.sent);
    }
    // A relative path is said once on standard error and nothing is sent
    // anywhere: run in a folder that holds a socket of that name.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    StandInManager local(relative);
    ASSERT_TRUE(local.bound());
    testing::internal::CaptureStderr();
    {
        NotifyEnvironment env(relative.c_str(), "1000000", nullptr);
        service_pass_done_at(0);
        service_pass_done_at(10000);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "NOTIFY_SOCKET is neither an absolute path nor @name of at most 107 characters: ignored\n");
    EXPECT_EQ(local.next(kNow), "");
    ASSERT_EQ(chdir("/"), 0);
}

// The real daemon: READY=1 once its first pass has run (the overlay is
// submitted by then), then a pet on every pass past half the period.
TEST(ServiceNotify, DaemonSaysReadyAfterItsFirstPassAndPetsFromItsLoop) {
    TempSimRoot root;
    write_test_camera(root, kStreams);
    StandInManager manager(root.path() + "/notify");
    ASSERT_TRUE(manager.bound());
    RunningProgram p("stampel", {"-r", "-s", "0,1"},
                     {"STAMPEL_SIM_ROOT=" + root.path(), "NOTIFY_SOCKET=" + manager.address(), "WATCHDOG_USEC=400000"});
    ASSERT_EQ(manager.next(10000), "READY=1");
    EXPECT_FALSE(requests_named(read_request_log(root.path()), "set_overlay_insert").empty());
    // Passes every 500 ms, a pet due every 200 ms: one on each pass.
    for (int pet = 0; pet < 3; ++pet) EXPECT_EQ(manager.next(5000), "WATCHDOG=1") << pet;
    p.send_signal(SIGTERM);
    EXPECT_EQ(p.wait().exit_status, 0);
}

// A camera outside the boot file system with a boot mode of 1: the daemon
// leaves at its first pass, and says so first, so that systemd takes a
// service that ended, not a start that broke off.
TEST(ServiceNotify, DaemonThatLeavesByItselfSaysSoBeforeItExits) {
    TempSimRoot root;
    write_test_camera(root, kStreams);
    root.remove("etc/inittab");
    root.write_file("proc/device-tree/kx_boot_mode", "1");
    StandInManager manager(root.path() + "/notify");
    ASSERT_TRUE(manager.bound());
    RunningProgram p("stampel", {"-r", "-s", "0"},
                     {"STAMPEL_SIM_ROOT=" + root.path(), "NOTIFY_SOCKET=" + manager.address()});
    const ProgramResult r = p.wait();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find("stampel_cpio auto mode exit,byebye"), std::string::npos) << r.out;
    EXPECT_EQ(manager.next(kNow), "READY=1\nSTOPPING=1");
    EXPECT_EQ(manager.next(kNow), "");
}

// Waiting for a late driver, the start is extended; READY=1 comes once the
// driver is there and a pass has run.
TEST(ServiceNotify, DaemonExtendsItsStartWhileWaitingForTheDriver) {
    TempSimRoot root;
    StandInManager manager(root.path() + "/notify");
    ASSERT_TRUE(manager.bound());
    RunningProgram p("stampel", {"-r", "-s", "0"},
                     {"STAMPEL_SIM_ROOT=" + root.path(), "NOTIFY_SOCKET=" + manager.address()});
    ASSERT_EQ(manager.next(10000), "EXTEND_TIMEOUT_USEC=20000000");
    write_test_camera(root, kStreams);
    std::string said = manager.next(10000);
    // A slow start (an emulator) may be extended again before it is ready.
    while (said == "EXTEND_TIMEOUT_USEC=20000000") said = manager.next(10000);
    EXPECT_EQ(said, "READY=1");
    p.send_signal(SIGTERM);
    EXPECT_EQ(p.wait().exit_status, 0);
}

TEST(JournalStream, RecognisesOnlyTheStreamJournalStreamNames) {
    TempSimRoot dir;
    dir.write_file("err", "");
    const int fd = open(dir.host_path("err").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    const std::string dev = std::to_string(st.st_dev), ino = std::to_string(st.st_ino);
    struct Case {
        std::string value;
        bool matches;
    };
    const Case cases[] = {
        {dev + ":" + ino, true},
        {dev + ":" + std::to_string(st.st_ino + 1), false},
        {std::to_string(st.st_dev + 1) + ":" + ino, false},
        {"", false},
        {":" + ino, false},
        {dev + ":", false},
        {dev + ":" + ino + "x", false},
        {" " + dev + ":" + ino, false},
        {dev + ": " + ino, false},
        {"-" + dev + ":" + ino, false},
        {dev + ":" + ino + ":1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.value + "\"");
        EXPECT_EQ(is_journal_stream(c.value.c_str(), fd), c.matches);
    }
    EXPECT_FALSE(is_journal_stream(nullptr, fd));
    close(fd);
}

// The real daemon, whose standard error is a file that JOURNAL_STREAM names
// or not: its error line carries the err level only on the named stream,
// and standard output never changes.
TEST(JournalStream, DaemonMarksErrorLinesOnlyOnTheNamedStream) {
#ifndef STAMPEL_HAVE_STDERR_COOKIE
    GTEST_SKIP() << "this C library lets no stream stand in for stderr";
#endif
    struct Case {
        const char* name;
        int inode_offset;  // added to the file's inode in JOURNAL_STREAM; -1: unset
        const char* err;
    };
    const Case cases[] = {
        {"named", 0, "<3>/dev/iav: No such file or directory\n"},
        {"another stream", 1, "/dev/iav: No such file or directory\n"},
        {"unset", -1, "/dev/iav: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempSimRoot root;
        root.write_file("journal", "");
        const int fd = open(root.host_path("journal").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        std::vector<std::string> env = {"STAMPEL_SIM_ROOT=" + root.path()};
        if (c.inode_offset >= 0)
            env.push_back("JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" +
                          std::to_string(st.st_ino + static_cast<unsigned>(c.inode_offset)));
        RunningProgram p("stampel", {}, env, -1, fd);
        close(fd);
        // The driver comes once the daemon has said that it is missing; it
        // then prints its usage (no option) and exits.
        ASSERT_TRUE(wait_until([&] { return !root.read_file("journal").empty(); }, 10000));
        root.write_file("dev/iav", driver_config());
        const ProgramResult r = p.wait();
        EXPECT_EQ(r.exit_status, 255);
        EXPECT_EQ(root.read_file("journal"), c.err);
        EXPECT_EQ(r.out.rfind("/dev/iav: opened after waiting ", 0), 0u) << r.out;
    }
}

}  // namespace
