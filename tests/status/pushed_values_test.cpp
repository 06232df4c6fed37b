// SPDX-License-Identifier: MIT
//
// Values pushed by other programs: watched from the start whether or not
// the folder is there, read whole or not at all, withdrawn with their file,
// shown as "--" once stale, and never torn however fast they are written.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "core/monotonic_clock.h"
#include "push_value.h"
#include "status/pushed_values.h"
#include "status_fixture.h"

namespace {

class PushedValues : public StatusTest {
protected:
    void TearDown() override {
        pushed_values_reset();
        StatusTest::TearDown();
    }
    std::string folder() const { return root.host_path("run/stampel/values"); }
    void push(const char* key, const char* value) { ASSERT_EQ(push_value(folder(), key, value), ""); }
    // Writes `bytes` into a temporary file and renames it over the file `key`.
    void rename_in(const std::string& key, const std::string& bytes) {
        root.write_file("run/stampel/values/.tmp", bytes);
        ASSERT_EQ(rename(root.host_path("run/stampel/values/.tmp").c_str(), (folder() + "/" + key).c_str()), 0);
    }
    // What a pass shows: the stamp's own readings, and the values over them.
    ShownStatus shown() const {
        ShownStatus s{};
        snprintf(s.sensors.fahrenheit, sizeof s.sensors.fahrenheit, "71");
        snprintf(s.sensors.celsius, sizeof s.sensors.celsius, "21");
        s.sensors.battery_icon = 3;
        s.camera_id = "CAM01";
        apply_pushed_values(config, &s);
        return s;
    }
    // Takes the watch's news, as the main loop does, until `condition` holds
    // (false after timeout_ms).
    template <typename F>
    bool take_until(F condition, int timeout_ms = 3000) {
        const long long end = monotonic_ms() + timeout_ms;
        for (;;) {
            if (condition()) return true;
            const long long left = end - monotonic_ms();
            if (left <= 0) return false;
            pollfd p = {pushed_values_fd(), POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left < 10 ? left : 10)) > 0) pushed_values_take_news();
        }
    }

    StampConfig config = default_stamp_config();
};

TEST_F(PushedValues, AFolderMadeAfterTheStartIsWatchedWithTheSameDescriptor) {
    ASSERT_EQ(pushed_values_start(kDefaultValuesFolder), 0);
    const int fd = pushed_values_fd();
    ASSERT_GE(fd, 0);
    EXPECT_STREQ(shown().camera_id, "CAM01");
    // The whole way made at once, as mkdir -p does.
    ASSERT_EQ(system(("mkdir -p " + folder()).c_str()), 0);
    push("camera_name", "Gate 3");
    push("temperature_c", "-4");
    push("battery", "7");
    ASSERT_TRUE(take_until([&] { return shown().sensors.battery_icon == 7; })) << shown().camera_id;
    const ShownStatus s = shown();
    EXPECT_STREQ(s.camera_id, "Gate 3");
    EXPECT_STREQ(s.sensors.celsius, "-4");
    EXPECT_STREQ(s.sensors.fahrenheit, "71");
    EXPECT_EQ(pushed_values_fd(), fd);

    // A removed file withdraws its value.
    ASSERT_EQ(unlink((folder() + "/camera_name").c_str()), 0);
    ASSERT_TRUE(take_until([&] { return std::string(shown().camera_id) == "CAM01"; }));
    // The folder gone and made again: its files are read when it comes back.
    ASSERT_EQ(system(("rm -rf " + root.host_path("run")).c_str()), 0);
    ASSERT_EQ(system(("mkdir -p " + folder()).c_str()), 0);
    push("temperature_f", "99");
    ASSERT_TRUE(take_until([&] { return std::string(shown().sensors.fahrenheit) == "99"; }));
    EXPECT_EQ(pushed_values_fd(), fd);
}

TEST_F(PushedValues, ValuesThereAtTheStartAreShownAtOnce) {
    ASSERT_EQ(system(("mkdir -p " + folder()).c_str()), 0);
    push("temperature_f", "104");
    push("line3", "Trail 7, 2 km");
    // A text line takes what a camera name takes, and nothing else.
    EXPECT_NE(push_value(folder(), "line2", "tab\there"), "");
    EXPECT_NE(push_value(folder(), "line5", "Trail"), "");
    ASSERT_EQ(pushed_values_start(kDefaultValuesFolder), 0);
    EXPECT_STREQ(shown().sensors.fahrenheit, "104");
    EXPECT_STREQ(shown().lines[2], "Trail 7, 2 km");
    EXPECT_EQ(shown().lines[1], nullptr);

    // A reload that moves the folder: the old folder's values go, the new
    // one's come, and only the new one is watched, with the same descriptor.
    const int fd = pushed_values_fd();
    ASSERT_EQ(push_value(root.host_path("srv/values"), "battery", "8"), "");
    pushed_values_follow("/srv/values");
    EXPECT_STREQ(shown().sensors.fahrenheit, "71");
    EXPECT_EQ(shown().sensors.battery_icon, 8);
    push("temperature_f", "105");
    ASSERT_EQ(push_value(root.host_path("srv/values"), "temperature_c", "9"), "");
    ASSERT_TRUE(take_until([&] { return std::string(shown().sensors.celsius) == "9"; }));
    EXPECT_STREQ(shown().sensors.fahrenheit, "71");
    EXPECT_EQ(pushed_values_fd(), fd);
}

// Each file that is not a whole good value is refused with one line, and the
// last good value stays (or, after its file was removed, none is shown).
TEST_F(PushedValues, AFileThatIsNotAWholeGoodValueIsRefusedWithOneLine) {
    ASSERT_EQ(system(("mkdir -p " + folder()).c_str()), 0);
    ASSERT_EQ(pushed_values_start(kDefaultValuesFolder), 0);
    const std::string kStays = "; the last good value stays\n";
    struct Case {
        const char* what;
        std::function<void()> write;
        std::string line;
    };
    const std::string path = "/run/stampel/values/temperature_c: ";
    const std::vector<Case> cases = {
        {"too large", [&] { rename_in("temperature_c", std::string(300, '1') + "\n"); },
         path + "more than 256 bytes" + kStays},
        {"257 bytes", [&] { rename_in("temperature_c", std::string(256, '1') + "\n"); },
         path + "more than 256 bytes" + kStays},
        {"half-written", [&] { rename_in("temperature_c", "2"); },
         path + "half-written (a value file ends with its one newline)" + kStays},
        {"two lines", [&] { rename_in("temperature_c", "2\n3\n"); },
         path + "half-written (a value file ends with its one newline)" + kStays},
        {"bad value", [&] { rename_in("temperature_c", "21.5\n"); },
         path + "bad value \"21.5\", expected a whole number from -999 to 9999" + kStays},
        {"a link", [&] {
             ASSERT_EQ(symlink("/etc/passwd", root.host_path("run/stampel/values/.link").c_str()), 0);
             ASSERT_EQ(rename(root.host_path("run/stampel/values/.link").c_str(), (folder() + "/temperature_c").c_str()), 0);
         },
         path + "a symbolic link, not followed" + kStays},
        {"a FIFO", [&] {
             ASSERT_EQ(mkfifo(root.host_path("run/stampel/values/.fifo").c_str(), 0600), 0);
             ASSERT_EQ(rename(root.host_path("run/stampel/values/.fifo").c_str(), (folder() + "/temperature_c").c_str()), 0);
         },
         path + "it is a FIFO, not a regular file" + kStays},
        {"a folder after the file went", [&] {
             ASSERT_EQ(unlink((folder() + "/temperature_c").c_str()), 0);
             ASSERT_EQ(mkdir((folder() + "/temperature_c").c_str(), 0755), 0);
         },
         path + "it is a directory, not a regular file; no value is shown\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a good value taken before it.
        ASSERT_EQ(system(("rm -rf " + folder() + "/temperature_c").c_str()), 0);
        ASSERT_TRUE(take_until([&] { return std::string(shown().sensors.celsius) == "21"; }));
        push("temperature_c", "30");
        ASSERT_TRUE(take_until([&] { return std::string(shown().sensors.celsius) == "30"; }));
        const std::string out = captured_stdout([&] {
            c.write();
            take_until([&] { return false; }, 200);
        });
        EXPECT_EQ(out, c.line);
        const bool stays = c.line.find(kStays) != std::string::npos;
        EXPECT_STREQ(shown().sensors.celsius, stays ? "30" : "21");
    }
}

TEST_F(PushedValues, AValueOlderThanTheLimitShowsAsDashes) {
    ASSERT_EQ(system(("mkdir -p " + folder()).c_str()), 0);
    ASSERT_EQ(pushed_values_start(kDefaultValuesFolder), 0);
    config.values_stale_after = 1;
    const long long pushed_ms = monotonic_ms();
    push("camera_name", "Gate 3");
    push("battery", "9");
    ASSERT_TRUE(take_until([&] { return shown().sensors.battery_icon == 9; }));
    EXPECT_STREQ(shown().camera_id, "Gate 3");
    ASSERT_TRUE(take_until([&] { return std::string(shown().camera_id) == "--"; }, 5000));
    EXPECT_GE(monotonic_ms() - pushed_ms, 1000);
    // The battery's picture has no "--": the boot loader's number again.
    EXPECT_EQ(shown().sensors.battery_icon, 3);
    push("camera_name", "Gate 4");
    ASSERT_TRUE(take_until([&] { return std::string(shown().camera_id) == "Gate 4"; }));
}

// A writer sets the camera name a thousand times a second for ten seconds;
// every name shown is one that was written whole: one letter repeated, as
// many times as the value with that letter had.
TEST_F(PushedValues, AFastWriterNeverShowsATornText) {
    ASSERT_EQ(system(("mkdir -p " + folder()).c_str()), 0);
    ASSERT_EQ(pushed_values_start(kDefaultValuesFolder), 0);
    // Value i: letter i % 26, 1 + (i * 7) % 200 times; letters and lengths
    // of two different values differ.
    auto value_of = [](int i) { return std::string(1 + (i * 7) % 200, static_cast<char>('a' + i % 26)); };
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10000; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
            if (push_value(folder(), "camera_name", value_of(i).c_str()) != "") break;
            written = i + 1;
        }
        done = true;
    });
    std::set<std::string> seen;
    std::string bad;
    while (!done) {
        pollfd p = {pushed_values_fd(), POLLIN, 0};
        if (poll(&p, 1, 10) > 0) pushed_values_take_news();
        const std::string name = shown().camera_id;
        if (name == "CAM01") continue;
        seen.insert(name);
        bool whole = false;
        for (int i = name[0] - 'a'; i < 10000 && !whole; i += 26) whole = value_of(i) == name;
        if (!whole && bad.empty()) bad = name;
    }
    writer.join();
    EXPECT_EQ(written, 10000);
    EXPECT_EQ(bad, "");
    EXPECT_GT(seen.size(), 100u);
    ASSERT_TRUE(take_until([&] { return shown().camera_id == value_of(9999); }));
}

}  // namespace
