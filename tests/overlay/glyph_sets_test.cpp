// SPDX-License-Identifier: MIT

#include "overlay/fastosd/glyph_sets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "control/daemon_state.h"
#include "support/sim_root.h"

namespace {

// A small glyph set: `entries` glyphs of 2 x 3 pixels, glyph i coded 'A' + i
// at offset 6 i and filled with the value i + 1.
struct SmallSet {
    // Sixty-seven entries is the count the loader requires: a set of 66 is refused below, and
    // GlyphLookup ignores a 68th entry.
    int entries = 67;
    // Each glyph adds six bytes of memory, so the default set's memory holds 6 × 67 = 402 bytes
    // and glyph i starts at byte 6 i.
    GlyphSetImage image() const {
        GlyphSetImage set;
        for (int i = 0; i < entries; ++i) {
            const std::vector<uint8_t> pixels(6, static_cast<uint8_t>(i + 1));
            append_glyph(&set, static_cast<uint32_t>('A' + i), 2, 3, pixels.data());
        }
        return set;
    }
    // Index and memory come back as strings so they can be written as file contents or edited byte
    // by byte before writing.
    std::string index() const {
        const GlyphSetImage set = image();
        return std::string(set.index.begin(), set.index.end());
    }
    std::string memory() const {
        const GlyphSetImage set = image();
        return std::string(set.memory.begin(), set.memory.end());
    }
};

// The default prefix ends in a slash and the loader adds "/Qirel_Res/ttf/" after it, hence the
// doubled slash. Resolution index 0 reads set 3 and index 2 reads set 1.
const char kIndex3[] = "/etc/init.d//Qirel_Res/ttf/3_f_i.bin";
const char kMem3[] = "/etc/init.d//Qirel_Res/ttf/3_f_m.bin";
const char kIndex1[] = "/etc/init.d//Qirel_Res/ttf/1_f_i.bin";
const char kMem1[] = "/etc/init.d//Qirel_Res/ttf/1_f_m.bin";

// The return code plus everything the call printed, kept per stream because open failures go to
// stderr and other refusals to stdout.
struct LoadOutput {
    int result;
    std::string out;
    std::string err;
};

class GlyphSets : public ::testing::Test {
protected:
    void SetUp() override {
        reset_daemon_state();
        root_.use_in_process();
    }
    // Frees every slot so sets loaded by one test are not found already loaded by the next.
    void TearDown() override { release_font_resources(); }

    void write_set(const char* index_path, const char* mem_path, const SmallSet& set = SmallSet{}) {
        root_.write_file(index_path, set.index());
        root_.write_file(mem_path, set.memory());
    }

    // Both streams are captured around the single call, so a test can require an exact message or
    // complete silence.
    LoadOutput load(int res_index) const {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        LoadOutput r;
        r.result = load_stream_font_resource_to_mem(prefix_.c_str(), res_index);
        r.out = ::testing::internal::GetCapturedStdout();
        r.err = ::testing::internal::GetCapturedStderr();
        return r;
    }

    // A refused or released set must leave every slot unloaded, with both of its buffers empty.
    static void expect_all_slots_free() {
        for (int i = 0; i < kFontResourceCount; ++i) {
            const FontResource& slot = font_resource_slot(i);
            EXPECT_EQ(slot.loaded, 0);
            EXPECT_TRUE(slot.font_index_mem.empty());
            EXPECT_TRUE(slot.font_mem.empty());
        }
    }

    // The resource tree's root, as -p gives it.
    static constexpr const char* kDefaultPrefix = "/etc/init.d/";
    // Tests may change prefix_ before calling load(); it is passed to the loader unchanged.
    std::string prefix_ = kDefaultPrefix;
    TempSimRoot root_;
};

TEST_F(GlyphSets, FillsSlotsInFirstUseOrderAndReadsEachSetOnce) {
    SmallSet set;
    write_set(kIndex3, kMem3, set);
    write_set(kIndex1, kMem1, set);

    // 848x480 first, then 1920x1080: slots 0 and 1 in that order.
    LoadOutput first = load(2);
    ASSERT_EQ(first.result, 0) << first.out << first.err;
    LoadOutput second = load(0);
    ASSERT_EQ(second.result, 0) << second.out << second.err;
    // A successful load prints nothing on either stream.
    EXPECT_EQ(first.out + first.err + second.out + second.err, "");

    // Slots are handed out in first-use order, not by resolution: index 2 (set 1), asked for
    // first, holds slot 0.
    const FontResource& s0 = font_resource_slot(0);
    const FontResource& s1 = font_resource_slot(1);
    EXPECT_EQ(s0.loaded, 1);
    EXPECT_EQ(s0.res_index, 2);
    EXPECT_STREQ(s0.index_path, kIndex1);
    EXPECT_STREQ(s0.mem_path, kMem1);
    EXPECT_EQ(s1.loaded, 1);
    EXPECT_EQ(s1.res_index, 0);
    EXPECT_STREQ(s1.index_path, kIndex3);
    EXPECT_STREQ(s1.mem_path, kMem3);
    EXPECT_EQ(font_resource_slot(2).loaded, 0);
    // The slot holds exactly the bytes written to the files.
    EXPECT_EQ(s1.font_index_mem, set.image().index);
    EXPECT_EQ(s1.font_mem, set.image().memory);

    // With the files gone, later calls still succeed from memory.
    const uint8_t* index_before = s1.font_index_mem.data();
    root_.remove(kIndex3);
    root_.remove(kMem3);
    root_.remove(kIndex1);
    root_.remove(kMem1);
    LoadOutput again = load(0);
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.out + again.err, "");
    // A second request for an already loaded resolution takes no new slot, so slot 2 stays free.
    EXPECT_EQ(load(2).result, 0);
    EXPECT_EQ(s1.font_index_mem.data(), index_before);
    EXPECT_EQ(font_resource_slot(2).loaded, 0);
}

TEST_F(GlyphSets, RefusesBadSetsAndLeavesTheSlotFree) {
    SmallSet short_set;
    // Sixty-six entries of 16 bytes give a 1056-byte index, 16 bytes short of the 1072 that 67
    // entries need.
    short_set.entries = 66;
    SmallSet good;
    std::string wide_last = good.index();
    wide_last[66 * 16 + 8] = 3;  // last searched glyph 3 x 3 at offset 396 ends at 405 > 402

    struct Case {
        const char* name;
        int res_index;
        std::string index;        // empty: file absent; "<empty>": empty file
        std::string memory;
        std::string prefix;       // empty: the default
        std::string out;
        std::string err;
    };
    const std::string absent;
    const std::string empty = "<empty>";
    // Each case returns -1 and leaves every slot free. Failures to open a file are reported on
    // stderr, and every other refusal on stdout.
    const std::vector<Case> cases = {
        {"index above 3", 4, good.index(), good.memory(), "", "res_index:4 invalid\n", ""},
        {"negative index", -1, good.index(), good.memory(), "", "res_index:-1 invalid\n", ""},
        {"index file missing", 0, absent, good.memory(), "", "",
         std::string("Error open file ") + kIndex3 + "\n"},
        {"memory file missing", 0, good.index(), absent, "", "",
         std::string("Error open file ") + kMem3 + "\n"},
        {"empty index", 0, empty, good.memory(), "", std::string("Read ") + kIndex3 + " error\n", ""},
        {"empty memory", 0, good.index(), empty, "", std::string("Read ") + kMem3 + " error\n", ""},
        {"index of 66 entries", 0, short_set.index(), good.memory(), "",
         std::string("Glyph index ") + kIndex3 + " holds 1056 bytes, fewer than the 1072 of 67 entries\n",
         ""},
        {"glyph past the memory", 0, wide_last, good.memory(), "",
         std::string("Glyph entry 66 of ") + kIndex3 + " ends at byte 405, past the 402 bytes of " + kMem3 +
             "\n",
         ""},
        // 40 characters of prefix make the 64-byte path buffers overflow.
        {"prefix too long", 0, good.index(), good.memory(), "/etc/init.d/0123456789012345678901234567",
         "Glyph file path under /etc/init.d/0123456789012345678901234567 is longer than 63 characters\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh daemon state, so slots or refusals left by one case cannot
        // change the outcome of the next.
        reset_daemon_state();
        prefix_ = c.prefix.empty() ? kDefaultPrefix : c.prefix;
        // Both files are removed before anything is written, so a case marked absent really finds
        // no file.
        root_.remove(kIndex3);
        root_.remove(kMem3);
        if (c.index != absent) root_.write_file(kIndex3, c.index == empty ? "" : c.index);
        if (c.memory != absent) root_.write_file(kMem3, c.memory == empty ? "" : c.memory);

        LoadOutput r = load(c.res_index);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        expect_all_slots_free();
    }
}

TEST_F(GlyphSets, RefusedSetIsNotReadAgainUntilAFileChanges) {
    write_set(kIndex3, kMem3);
    // Only the index is emptied after a good pair is written, so the refusal comes from the failed
    // index read alone.
    root_.write_file(kIndex3, "");
    LoadOutput first = load(0);
    EXPECT_EQ(first.result, -1);
    EXPECT_EQ(first.out, std::string("Read ") + kIndex3 + " error\n");
    // Unchanged: refused at once and silently, on every later call.
    for (int call = 0; call < 3; ++call) {
        LoadOutput again = load(0);
        // kGlyphSetRefusedBefore tells a remembered refusal apart from a fresh -1, and the call
        // prints nothing.
        EXPECT_EQ(again.result, kGlyphSetRefusedBefore);
        EXPECT_EQ(again.out + again.err, "");
    }
    // Rewriting the index counts as a change, so the set is read again and accepted.
    root_.write_file(kIndex3, SmallSet{}.index());
    EXPECT_EQ(load(0).result, 0);
}

TEST_F(GlyphSets, RefusesAGlyphFileLargerThan16MiBBeforeReadingIt) {
    write_set(kIndex3, kMem3);
    // truncate makes the memory file one byte longer than 16 MiB without writing any content. The
    // load refuses it by its size alone.
    ASSERT_EQ(truncate(root_.host_path(kMem3).c_str(), 16 * 1024 * 1024 + 1), 0);
    LoadOutput r = load(0);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.out, std::string("Glyph file ") + kMem3 + " holds 16777217 bytes, more than the 16777216 supported\n");
    expect_all_slots_free();
    // This refusal is remembered too, like the bad index above.
    EXPECT_EQ(load(0).result, kGlyphSetRefusedBefore);
}

TEST_F(GlyphSets, RetriesAfterAFailedLoad) {
    root_.write_file(kIndex3, SmallSet{}.index());
    // Only the memory file is missing. The second call prints the open error again, so a missing
    // file, unlike a bad set, is not remembered as a refusal.
    ASSERT_EQ(load(0).result, -1);
    LoadOutput second = load(0);
    EXPECT_EQ(second.result, -1);
    EXPECT_EQ(second.err, std::string("Error open file ") + kMem3 + "\n");

    root_.write_file(kMem3, SmallSet{}.memory());
    EXPECT_EQ(load(0).result, 0);
    EXPECT_EQ(font_resource_slot(0).loaded, 1);
}

TEST_F(GlyphSets, LoadsFromThePrefixGivenOnTheCommandLine) {
    prefix_ = "/opt/res";
    // With no trailing slash, the paths are the prefix plus "/Qirel_Res/ttf/4_f_i.bin"; resolution
    // index 3 reads set 4.
    write_set("/opt/res/Qirel_Res/ttf/4_f_i.bin", "/opt/res/Qirel_Res/ttf/4_f_m.bin");
    ASSERT_EQ(load(3).result, 0);
    EXPECT_STREQ(font_resource_slot(0).index_path, "/opt/res/Qirel_Res/ttf/4_f_i.bin");
    EXPECT_EQ(font_resource_slot(0).res_index, 3);
}

TEST_F(GlyphSets, ReleaseFreesEveryLoadedSlot) {
    write_set(kIndex3, kMem3);
    write_set(kIndex1, kMem1);
    ASSERT_EQ(load(0).result, 0);
    ASSERT_EQ(load(2).result, 0);
    release_font_resources();
    expect_all_slots_free();
    // A released set is read again from disk on its next use.
    ASSERT_EQ(load(2).result, 0);
    // After release, slot 0 is free again and the next load takes it, whatever resolution it held
    // before.
    EXPECT_EQ(font_resource_slot(0).res_index, 2);
}

TEST(GlyphLookup, FindsTheFirstMatchAmongTheSearchedEntries) {
    // 68 entries: 'A' + i, except entry 5 which repeats entry 3's code, and
    // entry 67 (not searched) which holds a code of its own.
    SmallSet set;
    set.entries = 68;
    std::string index = set.index();
    // An entry's code is its first byte, so entry 5 now repeats entry 3's code and no entry holds
    // 'A' + 5.
    index[5 * 16] = 'A' + 3;
    index[67 * 16] = static_cast<char>(200);  // no searched entry holds 200
    // Only the index bytes are passed: both make_glyph_lookup and glyph_index_entry read the index
    // alone.
    const uint8_t* mem = reinterpret_cast<const uint8_t*>(index.data());

    const GlyphLookup lookup = make_glyph_lookup(mem);
    ASSERT_EQ(lookup.first_entry['A' + 3], 3);  // entry 3, not entry 5
    const GlyphIndexEntry e = glyph_index_entry(mem, lookup.first_entry['A' + 3]);
    // Offset 18 is 6 × 3, the offset of entry 3's own glyph, so the lookup found the earlier of
    // the two matching entries.
    EXPECT_EQ(e.offset, 18u);
    EXPECT_EQ(e.width, 2u);
    EXPECT_EQ(e.height, 3u);
    ASSERT_EQ(lookup.first_entry['A' + 66], 66);
    EXPECT_EQ(glyph_index_entry(mem, 66).offset, 396u);
    EXPECT_EQ(lookup.first_entry[200], -1);
    EXPECT_EQ(lookup.first_entry['A' + 5], -1);  // overwritten above

    // Fields are little-endian whatever the host.
    std::string one = index.substr(0, 16);
    // The width field sits at bytes 8 and 9 of the 16-byte entry: 0x34 followed by 0x12 reads as
    // 0x1234.
    one[8] = 0x34;
    one[9] = 0x12;
    EXPECT_EQ(glyph_index_entry(reinterpret_cast<const uint8_t*>(one.data()), 0).width, 0x1234u);
}

TEST(GlyphAdvance, UsesTheCellOrTheResolutionsOwnColumns) {
    struct Case {
        int res_index;
        char code;
        uint32_t cell;
        uint32_t glyph_width;
        uint32_t advance;
    };
    const Case cases[] = {
        {0, '/', 16, 10, 10}, {0, '1', 16, 16, 16}, {0, ':', 16, 6, 6},  {0, 'W', 16, 22, 22},
        {0, '0', 16, 16, 16}, {0, '7', 16, 16, 16}, {1, '/', 12, 8, 8},  {1, '1', 12, 10, 10},
        {1, ':', 12, 4, 4},   {1, 'W', 12, 15, 15}, {2, '/', 12, 5, 5},  {2, '0', 12, 12, 11},
        {2, '1', 12, 8, 8},   {2, 'W', 12, 12, 12}, {3, '1', 16, 20, 20}, {3, ':', 16, 8, 8},
        {3, 'W', 16, 26, 26}, {3, 'a', 16, 16, 16},
    };
    // In every case but one, the advance equals the glyph width. At index 2, the 12-wide '0'
    // advances by 11.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.code) + " at index " + std::to_string(c.res_index));
        EXPECT_EQ(glyph_advance(c.res_index, static_cast<uint8_t>(c.code), c.cell, c.glyph_width), c.advance);
    }
}

}  // namespace
