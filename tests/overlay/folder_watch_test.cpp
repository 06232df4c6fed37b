// SPDX-License-Identifier: MIT
//
// The gate in front of the resource stamps: closed while nothing happens in
// the folders of the files stamped, open after any change there or above, or
// when the camera's root moves.
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

#include "overlay/resources/file_stamp.h"
#include "overlay/resources/folder_watch.h"
#include "support/sim_root.h"

namespace {

constexpr char kIcon[] = "etc/init.d/Qirel_Res/osd_res_8bit_1920_1080//temp_hum/02-8bit.bmp";

class FolderWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.use_in_process();
        root.write_file(kIcon, "BM one");
        root.write_file("etc/init.d/Qirel_Res/osd_res_8bit_1280_720/logo.bmp", "BM other");
        folder_watch_reset();
        stamp();  // a new round, and the icon's folders watched
    }
    void TearDown() override { folder_watch_reset(); }
    // A pass's look: the gate, then the stamps it opens for.
    bool stamp() {
        const bool open = watched_files_may_have_changed();
        if (open) watched_stamp_of((std::string("/") + kIcon).c_str());
        return open;
    }
    TempSimRoot root;
};

TEST_F(FolderWatchTest, StaysClosedWhileNothingHappens) {
    for (int pass = 0; pass < 3; ++pass) EXPECT_FALSE(stamp()) << pass;
    // Reading a file is no change.
    EXPECT_EQ(root.read_file(kIcon), "BM one");
    EXPECT_FALSE(stamp());
}

TEST_F(FolderWatchTest, OpensOnceForEveryChangeThatCanGiveTheFileAnotherStamp) {
    const std::string res = root.host_path("etc/init.d/Qirel_Res");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the file rewritten", [&] { root.write_file(kIcon, "BM two"); }},
        {"the file removed", [&] { root.remove(kIcon); }},
        {"the file back", [&] { root.write_file(kIcon, "BM three"); }},
        {"a file renamed over it",
         [&] {
             root.write_file("etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/temp_hum/new.bmp", "BM four");
             std::rename(root.host_path("etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/temp_hum/new.bmp").c_str(),
                         root.host_path(kIcon).c_str());
         }},
        {"the resolution's folder replaced whole",
         [&] {
             std::rename((res + "/osd_res_8bit_1920_1080").c_str(), (res + "/old_1080").c_str());
             root.write_file(kIcon, "BM five");
         }},
        {"a folder two levels up renamed", [&] { std::rename(res.c_str(), (res + "_flashed").c_str()); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        change.second();
        EXPECT_TRUE(stamp());
        EXPECT_FALSE(stamp());  // seen once; quiet again
    }
}

// A log kept inside the camera's root, a file dropped beside a picture: the
// events name files that no stamp is taken of, and leave the gate closed. An
// event that names the stamped file opens it for that file alone.
TEST_F(FolderWatchTest, OnlyEventsNamingAStampedFileOpenTheGateAndOnlyForThatFile) {
    const std::string other = "etc/init.d/Qirel_Res/osd_res_8bit_1280_720/logo.bmp";
    watched_stamp_of(("/" + other).c_str());
    EXPECT_FALSE(stamp());
    const std::vector<std::string> bystanders = {"daemon.log", "etc/notes.txt", "etc/init.d/Qirel_Res/readme",
                                                 "etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/temp_hum/03-8bit.bmp"};
    for (int second = 0; second < 3; ++second) {
        for (const std::string& file : bystanders) root.write_file(file, "line " + std::to_string(second) + "\n");
        EXPECT_FALSE(stamp()) << second;
    }
    root.write_file(kIcon, "BM two");
    EXPECT_TRUE(watched_files_may_have_changed());
    EXPECT_TRUE(watched_file_may_have_changed(root.host_path(kIcon).c_str()));
    EXPECT_TRUE(watched_camera_file_may_have_changed((std::string("/") + kIcon).c_str()));
    EXPECT_FALSE(watched_camera_file_may_have_changed(("/" + other).c_str()));
    EXPECT_FALSE(watched_camera_file_may_have_changed("/etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/temp_hum/03-8bit.bmp"));
    watched_stamp_of((std::string("/") + kIcon).c_str());
    EXPECT_FALSE(stamp());
}

// The wait loop takes the queue between passes: what it took is still told
// to the next pass, and a bystander's event is not news.
TEST_F(FolderWatchTest, EventsTakenBetweenPassesAreKeptForTheNextOne) {
    root.write_file("daemon.log", "a line\n");
    EXPECT_FALSE(folder_watch_has_news());
    root.write_file(kIcon, "BM two");
    EXPECT_TRUE(folder_watch_has_news());
    EXPECT_TRUE(watched_files_may_have_changed());
    EXPECT_TRUE(watched_camera_file_may_have_changed((std::string("/") + kIcon).c_str()));
    EXPECT_FALSE(watched_files_may_have_changed());
}

TEST_F(FolderWatchTest, OpensWhenTheRootMovesOrAfterAReset) {
    TempSimRoot other;
    other.use_in_process();
    EXPECT_TRUE(stamp());
    EXPECT_FALSE(stamp());
    folder_watch_reset();
    EXPECT_TRUE(stamp());
}

}  // namespace
