// SPDX-License-Identifier: MIT
//
// Paths as the daemon knows them resolve under the simulator's root.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/regular_file.h"
#include "sim_fixture.h"

namespace {

using SimFilesTest = SimTest;

// Reads until fread returns 0 and keeps everything read so far; an error and end of file both stop
// the loop.
std::string read_all(FILE* f) {
    std::string text;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

TEST_F(SimFilesTest, AbsolutePathsResolveUnderTheRoot) {
    // The test writes root-relative paths; the daemon names the same files by absolute paths.
    root.write_file("proc/device-tree/kx_boot_mode", "1");
    root.write_file("etc/init.d/Qirel_Res/ttf/16_f_i.bin", "glyphs");

    // The deleter closes the stream even when a later assertion returns early.
    std::unique_ptr<FILE, decltype(&fclose)> f(platform_fopen("/proc/device-tree/kx_boot_mode", "r"), &fclose);
    ASSERT_TRUE(f);
    EXPECT_EQ(read_all(f.get()), "1");

    struct stat st;
    ASSERT_EQ(platform_stat("/etc/init.d/Qirel_Res/ttf/16_f_i.bin", &st), 0);
    // Six bytes, the length of "glyphs".
    EXPECT_EQ(st.st_size, 6);

    errno = 0;
    EXPECT_EQ(platform_stat("/etc/inittab", &st), -1);
    EXPECT_EQ(errno, ENOENT);
    // An empty file is enough for stat to succeed.
    root.write_file("etc/inittab", "");
    EXPECT_EQ(platform_stat("/etc/inittab", &st), 0);

    // Each call reads the root afresh.
    TempSimRoot other;
    // Switching roots takes effect on the next call, so no earlier resolution is kept.
    other.use_in_process();
    EXPECT_EQ(platform_stat("/etc/inittab", &st), -1);
    root.use_in_process();
    EXPECT_EQ(platform_stat("/etc/inittab", &st), 0);
}

TEST_F(SimFilesTest, RelativePathsStayRelativeToTheWorkingDirectory) {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    TempSimRoot work;
    work.write_file("fonts/osd.ttf", "font");
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    struct stat st;
    int here = platform_stat("fonts/osd.ttf", &st);
    // The absolute form resolves under the simulated root, which has no fonts folder, while the
    // relative form stays in the working directory.
    int under_root = platform_stat("/fonts/osd.ttf", &st);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(here, 0);
    EXPECT_EQ(under_root, -1);
}

// A camera always has /run; a root need not, given as an absolute path or
// relative to the working directory (as scripts give it).
TEST_F(SimFilesTest, MkdirMakesTheMissingFoldersAboveUnderTheRoot) {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Splits the root path at its last slash so the relative case can cd to the parent and name
    // the root alone.
    const std::string parent = root.path().substr(0, root.path().rfind('/'));
    const std::string name = root.path().substr(parent.size() + 1);
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative root" : "absolute root");
        root.remove("run");
        if (relative) {
            ASSERT_EQ(chdir(parent.c_str()), 0);
            // A relative root is resolved against the working directory, which chdir has just set
            // to its parent.
            setenv("STAMPEL_SIM_ROOT", name.c_str(), 1);
        }
        // Creates both run and run/stampel, because the root lacks both.
        EXPECT_EQ(platform_mkdir("/run/stampel", 0755), 0);
        struct stat st;
        EXPECT_EQ(platform_stat("/run/stampel", &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Made already: as mkdir(2) says.
        errno = 0;
        EXPECT_EQ(platform_mkdir("/run/stampel", 0755), -1);
        EXPECT_EQ(errno, EEXIST);
        ASSERT_EQ(chdir(cwd), 0);
        // Restores the absolute root setting before the next pass or the next test.
        root.use_in_process();
    }
}

TEST_F(SimFilesTest, StartRefusesAMissingRoot) {
    // With no root set, platform_start reports it on stdout and the driver path finds nothing.
    unsetenv("STAMPEL_SIM_ROOT");
    testing::internal::CaptureStdout();
    int result = platform_start();
    std::string out = testing::internal::GetCapturedStdout();
    errno = 0;
    int fd = platform_open_driver("/dev/iav", O_RDWR);
    int err = errno;
    // The root is restored before any check, so a failed expectation does not leave the variable
    // unset.
    root.use_in_process();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(out, "STAMPEL_SIM_ROOT is not set\n");
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(platform_start(), 0);
}

}  // namespace

namespace {

// Whatever is not a regular file is refused at once, never waited on, and
// said once until another file takes its place.
TEST_F(SimFilesTest, OnlyRegularFilesAreOpenedAndOthersAreSaidOnce) {
    // Clears what was already said, so messages from earlier tests cannot silence this one.
    regular_file_reset();
    const std::string path = "/etc/init.d/Qirel_Res/osd_res_8bit_1280_720/moon/moon01-8bit.bmp";
    root.write_file(path, "x");
    // Writing then removing the file leaves its parent folders in place for mkfifo.
    root.remove(path);
    ASSERT_EQ(mkfifo(root.host_path(path).c_str(), 0644), 0);
    struct Step {
        const char* mode;
        const char* said;
    };
    // Only the first open reports the FIFO; later opens of the same unchanged file are silent, in
    // any mode.
    const Step steps[] = {
        {"rb", "/etc/init.d/Qirel_Res/osd_res_8bit_1280_720/moon/moon01-8bit.bmp is a FIFO, not a regular file: "
               "not read\n"},
        {"rb+", ""},
        {"w", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        testing::internal::CaptureStdout();
        errno = 0;
        FILE* f = platform_fopen(path.c_str(), step.mode);
        const int error = errno;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), step.said);
        EXPECT_EQ(f, nullptr);
        // A FIFO without a writer (or, opened for writing, without a reader).
        EXPECT_TRUE(error == EINVAL || error == ENXIO) << error;
        if (f != nullptr) fclose(f);
    }
    // A directory now: said again.
    root.remove(path);
    // A directory is a new kind of file at the path, so it is reported again.
    ASSERT_EQ(mkdir(root.host_path(path).c_str(), 0755), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(platform_fopen(path.c_str(), "r"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "/etc/init.d/Qirel_Res/osd_res_8bit_1280_720/moon/moon01-8bit.bmp is a directory, not a regular file: "
              "not read\n");
    // A regular file again: read.
    rmdir(root.host_path(path).c_str());
    // A regular file at the path opens and reads normally again.
    root.write_file(path, "BM");
    std::unique_ptr<FILE, decltype(&fclose)> f(platform_fopen(path.c_str(), "rb"), &fclose);
    ASSERT_TRUE(f);
    EXPECT_EQ(read_all(f.get()), "BM");
}

}  // namespace
