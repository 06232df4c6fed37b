// SPDX-License-Identifier: MIT
//
// FreeType text areas: one text item rendered through the text-to-bitmap
// library into one area of a stream's data slot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/stamp.h"
#include "overlay/buffer/area_result.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/freetype/string_area.h"
#include "support/mapped_buffer.h"
#include "text2bitmap.h"

namespace {

constexpr char kHostFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Where the daemon looks for its font on the camera.
constexpr char kCameraFont[] = "/etc/init.d/Qirel_Res/ttf/vector.ttf";
constexpr uint8_t kBackground = 30;
// What the slot holds before a test writes into it.
constexpr uint8_t kUntouched = 0xA5;

std::string file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Sets LC_ALL for one test and puts the old value back after it.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) {
        const char* old = getenv("LC_ALL");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("LC_ALL", name, 1);
    }
    ~ScopedLocale() {
        if (had_) setenv("LC_ALL", old_.c_str(), 1);
        else unsetenv("LC_ALL");
    }

private:
    bool had_ = false;
    std::string old_;
};

class StringArea : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(map_sim_overlay(root, {}));
        const std::string font = file_bytes(kHostFont);
        ASSERT_FALSE(font.empty()) << kHostFont;
        root.write_file(kCameraFont, font);
        const PixelValues pixels{kBackground, 255, 1, 0};
        ASSERT_EQ(text2bitmap_lib_init(&pixels), 0);
        memset(slot(), kUntouched, stream_budget);
    }
    void TearDown() override {
        text2bitmap_lib_deinit();
        unmap_sim_overlay();
    }

    // A text and the font it is drawn from.
    struct Item {
        TextView text;
        std::string font_path;
    };

    static Item text_item(const char* text, int32_t w, int32_t h, uint8_t font_size) {
        Item item{};
        snprintf(item.text.text, sizeof item.text.text, "%s", text);
        item.font_path = kCameraFont;
        item.text.font_size = font_size;
        item.text.x = 1762;
        item.text.y = 1035;
        item.text.w = w;
        item.text.h = h;
        item.text.show = true;
        item.text.shown = true;
        return item;
    }

    // Stream 1's data slot; the tests compose at its start.
    static uint8_t* slot() { return stream_slot_start(6); }

    // Composes `item` into area 3 of stream 1, capturing what it prints.
    int insert(const Item& item, uint32_t* size, std::string* out, uint32_t room = 0) {
        testing::internal::CaptureStdout();
        const FreeTypeFont font{item.font_path.c_str(), 0};
        const int result = insert_string_ovlerylay_new_cpio(1, 3, item.text, font, text_look(default_stamp()), slot(),
                                                            size, room != 0 ? room : stream_budget);
        fflush(stdout);
        *out = testing::internal::GetCapturedStdout();
        return result;
    }

    static bool slot_untouched_from(uint32_t offset) {
        for (uint32_t i = offset; i < stream_budget; i++)
            if (slot()[i] != kUntouched) return false;
        return true;
    }

    // Rows [first, last) of the area that hold any glyph pixel.
    static int ink_in_rows(uint32_t pitch, uint32_t first, uint32_t last) {
        int count = 0;
        for (uint32_t r = first; r < last; r++)
            for (uint32_t c = 0; c < pitch; c++) count += slot()[r * pitch + c] != kBackground;
        return count;
    }

    // How many of the area's first `rows` rows hold a glyph pixel: the
    // height of the drawn glyph.
    static int inked_rows(uint32_t pitch, uint32_t rows) {
        int count = 0;
        for (uint32_t r = 0; r < rows; r++) count += ink_in_rows(pitch, r, r + 1) > 0;
        return count;
    }

    TempSimRoot root;
};

TEST_F(StringArea, TimeFillsItsAlignedBoxOnOneLine) {
    Item item = text_item("20:01:52", 160, 48, 32);
    uint32_t size = 0;
    std::string out;
    ASSERT_EQ(insert(item, &size, &out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(size, 7680u);

    const OverlayInsert& record = overlay_inserts[1];
    const OverlayArea& a = record.areas[3];
    EXPECT_EQ(a.enable, 1);
    EXPECT_EQ(a.width, 160);
    EXPECT_EQ(a.pitch, 160);
    EXPECT_EQ(a.height, 48);
    EXPECT_EQ(a.total_size, 7680u);
    EXPECT_EQ(a.start_x, 1760);
    EXPECT_EQ(a.start_y, 1032);
    EXPECT_EQ(a.clut_offset, 6144u);
    EXPECT_EQ(a.data_offset, static_cast<uint32_t>(slot() - overlay_buffer));
    EXPECT_EQ(record.id, 1u);
    EXPECT_EQ(record.enable & 1, 1);

    // Digits and colons stand on the baseline, 32 rows below the top: no ink
    // below it, and nothing written past the area.
    EXPECT_GT(ink_in_rows(160, 0, 32), 0);
    EXPECT_EQ(ink_in_rows(160, 32, 48), 0);
    EXPECT_TRUE(slot_untouched_from(7680));

    // Anti-aliased edges: coverage values between none and full, each shown
    // through the text table as that much opacity of white; the background
    // value (also a possible coverage value) is see-through.
    const ClutEntry* clut = reinterpret_cast<const ClutEntry*>(overlay_buffer + a.clut_offset);
    int partial = 0, full = 0;
    for (uint32_t i = 0; i < 7680; i++) {
        const uint8_t v = slot()[i];
        partial += v != kBackground && v > 0 && v < 255;
        full += v == 255;
        ASSERT_EQ(clut[v].alpha, v == kBackground ? 0 : v) << i;
        ASSERT_EQ(clut[v].y, 235);
    }
    EXPECT_GT(partial, 0);
    EXPECT_GT(full, 0);
}

// A text too long for its box: the character that crosses the right edge is
// drawn clipped, and lines that do not fit below are dropped.
TEST_F(StringArea, LongTextIsClippedAtTheEdgeAndTheLinesBelowTheBoxDropped) {
    const char* text = "CAMERA-0123456789ABCDEF";

    Item one_line = text_item(text, 96, 48, 32);
    uint32_t size = 0;
    std::string out;
    ASSERT_EQ(insert(one_line, &size, &out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(size, 96u * 48);
    EXPECT_TRUE(slot_untouched_from(96 * 48));
    const std::string first_line(reinterpret_cast<const char*>(slot()), 96 * 48);
    // Ink reaches the last columns: the crossing character is cut, not moved.
    int right_edge_ink = 0;
    for (int r = 0; r < 48; r++)
        for (int c = 88; c < 96; c++) right_edge_ink += slot()[r * 96 + c] != kBackground;
    EXPECT_GT(right_edge_ink, 0);

    // A 110-row box (112 aligned) holds a second line at row 48; a third
    // would need rows 96 to 143 and is dropped, though its capitals would
    // start inside the box.
    memset(slot(), kUntouched, stream_budget);
    Item two_lines = text_item(text, 96, 110, 32);
    ASSERT_EQ(insert(two_lines, &size, &out), 0) << out;
    EXPECT_EQ(size, 96u * 112);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot()), 96 * 48), first_line);
    EXPECT_GT(ink_in_rows(96, 48, 96), 0);
    EXPECT_EQ(ink_in_rows(96, 96, 112), 0);
    EXPECT_TRUE(slot_untouched_from(96 * 112));
}

// Font sizes whose line (1.5 x the size) is taller than the box: the first
// line is still drawn whole into the block, and only the box's rows reach
// the area.
TEST_F(StringArea, LineTallerThanTheBoxStaysInsideTheArea) {
    struct Case { uint8_t font_size; int32_t h; };
    for (const Case& c : {Case{20, 24}, Case{38, 48}, Case{38, 21}}) {
        SCOPED_TRACE(c.font_size);
        memset(slot(), kUntouched, stream_budget);
        Item item = text_item("Qgjpy|", 80, c.h, c.font_size);
        uint32_t size = 0;
        std::string out;
        ASSERT_EQ(insert(item, &size, &out), 0) << out;
        const uint32_t height4 = (static_cast<uint32_t>(c.h) + 3) & ~3u;
        EXPECT_EQ(size, 96 * height4);
        EXPECT_EQ(overlay_inserts[1].areas[3].height, height4);
        EXPECT_GT(ink_in_rows(96, 0, height4), 0);
        EXPECT_TRUE(slot_untouched_from(size));
    }
}

TEST_F(StringArea, EmptyTextIsASeeThroughAreaThatStillTakesItsRoom) {
    Item item = text_item("", 160, 48, 32);
    uint32_t size = 0;
    std::string out;
    ASSERT_EQ(insert(item, &size, &out), 0) << out;
    EXPECT_EQ(size, 7680u);
    EXPECT_EQ(overlay_inserts[1].areas[3].enable, 1);
    EXPECT_EQ(ink_in_rows(160, 0, 48), 0);
    EXPECT_TRUE(slot_untouched_from(7680));
}

TEST_F(StringArea, FailuresPrintTheirMessagesAndWriteNothing) {
    ScopedLocale utf8("C.UTF-8");
    const std::string convert_failed = "---->insert_string_ovlerylay_new_cpio:1348 text_string_convert error!!!\n";
    struct Case {
        const char* name;
        const char* text;
        const char* font_path;
        uint8_t font_size;
        std::string out;
    };
    const Case cases[] = {
        // Size 0 opens the font at 32 pixels but gives lines of 0 rows.
        {"font size 0", "12", kCameraFont, 0,
         "The height of the buffer to be filled with bitmap data is smaller than the font size.\n"
         "--->text_string_convert:992\n" +
             convert_failed + "Insert str overlay failed, str:12 pos(1762, 1035)\n"},
        {"invalid byte sequence", "ab\xff", kCameraFont, 32,
         "---->text_string_convert:928 char_to_wchar error\n" + convert_failed +
             "Insert str overlay failed, str:ab\xff pos(1762, 1035)\n"},
        {"missing font", "12", "/etc/init.d/none.ttf", 32,
         "Error 1! The font file " + root.path() + "/etc/init.d/none.ttf could not be opened or read, or it is broken.\n"
         "---->text_string_convert:958 text_set_font error\n" +
             convert_failed + "Insert str overlay failed, str:12 pos(1762, 1035)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memset(overlay_inserts, 0, sizeof overlay_inserts);
        Item item = text_item(c.text, 160, 48, c.font_size);
        item.font_path = c.font_path;
        uint32_t size = 12345;
        std::string out;
        EXPECT_EQ(insert(item, &size, &out), -1);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(size, 12345u);
        EXPECT_TRUE(slot_untouched_from(0));
        const OverlayInsert zero{};
        EXPECT_EQ(memcmp(&overlay_inserts[1], &zero, sizeof zero), 0);
    }
}

// Texts are UTF-8 (a camera name from the configuration file, the degree
// sign of a unit) whatever locale the camera starts the daemon in.
TEST_F(StringArea, TextIsReadAsUtf8InAnyLocale) {
    ScopedLocale plain("C");
    Item item = text_item("-5\xc2\xb0", 64, 48, 32);  // "-5°"
    uint32_t size = 0;
    std::string out;
    EXPECT_EQ(insert(item, &size, &out), 0) << out;
    EXPECT_EQ(out, "");
}

// The font is opened once per item, at the item's first rendering: a font
// that failed is not tried again, and a later size is not applied.
TEST_F(StringArea, FontFollowsTheItemsSizeAndAMissingFontIsTriedOnlyWhenItsFileChanges) {
    Item broken = text_item("7", 64, 48, 32);
    broken.font_path = "/etc/init.d/none.ttf";
    uint32_t size = 0;
    std::string out;
    ASSERT_EQ(insert(broken, &size, &out), -1);
    EXPECT_NE(out.find("could not be opened"), std::string::npos) << out;
    EXPECT_NE(out.find("text_set_font error"), std::string::npos) << out;
    // Not opened again while the file stays missing, and nothing said again.
    ASSERT_EQ(insert(broken, &size, &out), kAreaRefusedBefore);
    EXPECT_EQ(out, "");
    // A broken file in its place is tried once, said once.
    root.write_file("/etc/init.d/none.ttf", "not a font");
    ASSERT_EQ(insert(broken, &size, &out), -1);
    EXPECT_NE(out.find("text_set_font error"), std::string::npos) << out;
    ASSERT_EQ(insert(broken, &size, &out), kAreaRefusedBefore);
    EXPECT_EQ(out, "");
    // The real font arrives: the text is drawn.
    root.write_file("/etc/init.d/none.ttf", root.read_file(kCameraFont));
    ASSERT_EQ(insert(broken, &size, &out), 0) << out;
    EXPECT_GT(inked_rows(64, 48), 0);

    // A stream of 1080p, then one of 720p (size 20, 24-row box, 30-row lines):
    // each is drawn at its own size.
    Item item = text_item("7", 64, 48, 32);
    ASSERT_EQ(insert(item, &size, &out), 0) << out;
    const int tall = inked_rows(64, 48);
    item.text.font_size = 20;
    item.text.h = 24;
    ASSERT_EQ(insert(item, &size, &out), 0) << out;
    const int short_rows = inked_rows(64, 24);
    EXPECT_GT(tall, short_rows);
    EXPECT_GT(short_rows, 0);
    item.text.font_size = 32;
    item.text.h = 48;
    ASSERT_EQ(insert(item, &size, &out), 0) << out;
    EXPECT_EQ(inked_rows(64, 48), tall);
}

TEST_F(StringArea, AreaLargerThanTheRoomLeftIsNotWritten) {
    Item item = text_item("20:01:52", 160, 48, 32);
    uint32_t size = 0;
    std::string out;
    EXPECT_EQ(insert(item, &size, &out, 7679), kAreaOverBudget);
    EXPECT_EQ(size, 7680u);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(slot_untouched_from(0));
    EXPECT_EQ(overlay_inserts[1].areas[3].enable, 0);

    EXPECT_EQ(insert(item, &size, &out, 7680), 0);
    EXPECT_EQ(overlay_inserts[1].areas[3].enable, 1);
}

}  // namespace
