// SPDX-License-Identifier: MIT

#include "overlay/pictures/bitmap_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "control/daemon_state.h"
#include "overlay/buffer/area_result.h"
#include "overlay/bmp_fixture.h"
#include "overlay/resources/bmp_loader.h"
#include "overlay/buffer/clut_slots.h"
#include "overlay/resources/image_store.h"
#include "overlay/pictures/left_out.h"
#include "overlay/buffer/overlay_buffer.h"
#include "core/yuv.h"
#include "support/sim_root.h"

namespace {

// Bytes in one stream's data slot. The fixture sizes the buffer as the colour-table region plus
// kStreamSlotCount slots of this many bytes, and insert() passes it as the default room.
constexpr uint32_t kBudget = 16384;
// Fill byte for the whole buffer. Any byte still holding it after a call was not written, which is
// how the tests check that writes stay inside each block.
constexpr uint8_t kUntouched = 0xEE;

// Compares all four components one by one, in the same order as the ClutEntry{cr, cb, y, alpha}
// initialisers the tests use.
bool same_entry(const ClutEntry& a, const ClutEntry& b) {
    return a.cr == b.cr && a.cb == b.cb && a.y == b.y && a.alpha == b.alpha;
}

// Each test starts with a fresh simulated root, a reset daemon state and a buffer filled with
// kUntouched and attached as the overlay buffer.
class BitmapArea : public ::testing::Test {
protected:
    // Order matters: the root is set up and the state reset before the buffer is refilled and
    // attached. Otherwise records from an earlier run could point into the new buffer.
    void SetUp() override {
        root_.use_in_process();
        reset_daemon_state();
        // Layout: the colour-table region comes first, then the stream slots, each kBudget bytes
        // long.
        buffer_.assign(kClutRegionSize + kStreamSlotCount * kBudget, kUntouched);
        // The daemon keeps a pointer into buffer_'s storage. Resizing the vector after this call
        // could move that storage, so loops only refill it in place and attach again.
        overlay_buffer_attach(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    }
    // Clears stored pictures and area records so nothing leaks into the next test. Looping tests
    // call TearDown and SetUp by hand to get the same effect per case.
    void TearDown() override { reset_daemon_state(); }

    // Writes the picture under the root and points picture slot `slot` at it.
    PictureView& item_with(int slot, const BmpFixture& bmp, BmpKind kind) {
        // The file is named after the slot number. The expected messages rely on this: kBmpIcon02
        // gives /res/item5.bmp and kBmpBattery gives /res/item3.bmp.
        std::string rel = "res/item" + std::to_string(slot) + ".bmp";
        root_.write_file(rel, bmp.bytes());
        // There is one view per slot, so calling this again for the same slot rewrites the file
        // under the same path and returns the same view.
        PictureView& item = items_[slot];
        // The path gets a leading slash, making it absolute within the simulated root. snprintf
        // truncates it to the size of the path field.
        snprintf(item.path, sizeof item.path, "/%s", rel.c_str());
        item.kind = kind;
        item.shown = true;
        return item;
    }
    // The picture of an item's path, loaded as the daemon loads it.
    static BmpImage image_of(const PictureView& item) {
        // Reads the file afresh, so the caller must use it while the file still exists. What
        // load_bmp prints is captured and thrown away.
        BmpImage image{};
        ::testing::internal::CaptureStdout();
        load_bmp(item.path, &image);
        ::testing::internal::GetCapturedStdout();
        return image;
    }
    // Start of the same-as-fast-OSD data slot of a stream.
    uint8_t* slot_of(int stream) { return stream_slot_start(stream + 2); }
    // Wraps the function under test. It returns 0 when the area is drawn or already current,
    // kAreaLeftOut, kAreaRefusedBefore or -1. *size receives the block's byte count. Whatever it
    // prints goes to *out when asked, otherwise it is dropped.
    int insert(int stream, int area, uint8_t* destination, const PictureView& item, uint32_t* size,
               uint32_t room = kBudget, std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        int result = insert_bmp_ovlerylay_cpio(stream, area, destination, item, size, room);
        std::string printed = ::testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return result;
    }
    // Views the bytes at a byte offset from the buffer's start as colour-table entries. The
    // per-area tables checked here sit 1024 bytes apart.
    const ClutEntry* clut(uint32_t offset) const {
        return reinterpret_cast<const ClutEntry*>(buffer_.data() + offset);
    }
    // The lines the pass says at its end for what it left out.
    static std::string said_left_out(int stream) {
        ::testing::internal::CaptureStdout();
        // Lines about left-out pictures are printed here, at the end of a pass, and not by
        // insert() itself.
        say_left_out(stream);
        return ::testing::internal::GetCapturedStdout();
    }
    // Gives the same kind of offset that the area records store in data_offset.
    uint32_t offset_of(const uint8_t* p) const { return static_cast<uint32_t>(p - buffer_.data()); }

    TempSimRoot root_;
    std::vector<uint8_t> buffer_;
    // Indexed by picture slot and kept for the whole test, so a later pass can hand the daemon the
    // very view it saw before.
    PictureView items_[kBmpItemCount] = {};
};

// A picture whose 256 palette entries each get components derived from their index, plus the
// fixture's pixel pattern.
BmpFixture picture(int32_t width, int32_t height) {
    BmpFixture bmp;
    bmp.width = width;
    bmp.height = height;
    for (int i = 0; i < 256; ++i) bmp.set_entry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2));
    bmp.fill_pattern();
    // A few key-colour pixels inside the picture.
    bmp.rows_top_first[0] = 255;
    bmp.rows_top_first[static_cast<size_t>(width) * height - 1] = 255;
    return bmp;
}

// A 100x37 icon becomes a 128x40 block (128 x 40 = 5120 bytes): columns are padded to a multiple
// of 32 and rows to a multiple of 4. Its position 1449,1037 is stored as 1448,1036.
TEST_F(BitmapArea, IconIsPaddedWithSeeThroughKeyColour) {
    BmpFixture bmp = picture(100, 37);
    PictureView& item = item_with(kBmpIcon02, bmp, kBmpOwnPalette);
    item.x = 1449;
    item.y = 1037;
    uint8_t* dest = slot_of(1) + 64;
    uint32_t size = 0;
    std::string out;
    // Drawing prints nothing when it succeeds.
    ASSERT_EQ(insert(1, 5, dest, item, &size, kBudget, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(size, 5120u);

    const OverlayArea& a = overlay_inserts[1].areas[5];
    EXPECT_EQ(a.enable, 1);
    EXPECT_EQ(a.width, 128);
    EXPECT_EQ(a.pitch, 128);
    EXPECT_EQ(a.height, 40);
    EXPECT_EQ(a.total_size, 5120u);
    EXPECT_EQ(a.start_x, 1448);
    EXPECT_EQ(a.start_y, 1036);
    // Area 5 uses the colour table at 3072; see ColourTableSlots.
    EXPECT_EQ(a.clut_offset, 3072u);
    EXPECT_EQ(a.data_offset, offset_of(dest));
    // The stream record gets its own stream number as id, and bit 0 of its enable.
    EXPECT_EQ(overlay_inserts[1].id, 1u);
    EXPECT_EQ(overlay_inserts[1].enable & 1, 1);

    // Every padding byte, whether right of column 100 or below row 37, must hold the key index
    // 255.
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 128; ++c) {
            uint8_t want = (r < 37 && c < 100) ? bmp.rows_top_first[r * 100 + c] : 255;
            ASSERT_EQ(dest[r * 128 + c], want) << "row " << r << " column " << c;
        }
    }
    // The bytes just before and just after the 5120-byte block stay untouched.
    EXPECT_EQ(dest[-1], kUntouched);
    EXPECT_EQ(dest[5120], kUntouched);

    // The table must hold the loaded palette's YCbCr values, opaque, except entry 255, which is
    // made see-through with alpha 0.
    const ClutEntry* table = clut(3072);
    const BmpImage image = image_of(item);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        ClutEntry want{image.palette_cr[i], image.palette_cb[i], image.palette_y[i],
                       static_cast<uint8_t>(i == 255 ? 0 : 255)};
        EXPECT_TRUE(same_entry(table[i], want));
    }
}

// Case by case, the logo's area 0 block and the table at 0 are checked. Widths 180, 220 and 200
// give pitches 192, 224 and 224, and 30 rows become 32.
TEST_F(BitmapArea, LogoInAreaZeroSitsOnABlackBoxAsWideAsItself) {
    struct Case {
        int32_t width;
        uint8_t fill_background;
        uint16_t pitch;
        ClutEntry key_entry;     // entry 255
        uint8_t beyond_alpha;    // alpha of entry 254
        bool narrow;             // columns past the picture hold 254
    };
    // Opaque black in YCbCr: neutral chroma 128/128 with luma 0.
    const ClutEntry black{128, 128, 0, 255};
    const Case cases[] = {
        {180, 1, 192, black, 0, true},
        {220, 1, 224, black, 255, false},
        {200, 1, 224, black, 0, true},
    };
    // Each case starts from a fresh state because a picture already loaded for the slot would
    // otherwise be reused.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " fill " << int(c.fill_background));
        TearDown();
        SetUp();
        BmpFixture bmp = picture(c.width, 30);
        PictureView& item = item_with(kBmpLogo, bmp, kBmpOwnPalette);
        uint8_t* dest = slot_of(1);
        uint32_t size = 0;
        ASSERT_EQ(insert(1, 0, dest, item, &size), 0);
        // For example, 192 x 32 = 6144 bytes for the 180-wide case.
        EXPECT_EQ(size, c.pitch * 32u);
        EXPECT_EQ(overlay_inserts[1].areas[0].clut_offset, 0u);
        EXPECT_EQ(overlay_inserts[1].areas[0].pitch, c.pitch);

        const BmpImage image = image_of(item);
        ClutEntry key = c.fill_background ? c.key_entry
                                          : ClutEntry{image.palette_cr[255], image.palette_cb[255], image.palette_y[255], 0};
        EXPECT_TRUE(same_entry(clut(0)[255], key));
        EXPECT_EQ(clut(0)[254].alpha, c.beyond_alpha);
        EXPECT_EQ(clut(0)[0].alpha, 255);

        // Rows 30 and 31 always hold 255, the black key. Columns past the width hold 254, with
        // alpha 0, in the 180 and 200 cases. In the 220 case they hold 255, and entry 254 is
        // opaque.
        for (int r = 0; r < 32; ++r) {
            for (int col = 0; col < c.pitch; ++col) {
                uint8_t want = (r < 30 && col < c.width) ? bmp.rows_top_first[r * c.width + col]
                               : (col >= c.width && c.narrow) ? 254 : 255;
                ASSERT_EQ(dest[r * c.pitch + col], want) << "row " << r << " column " << col;
            }
        }
    }
}

// A silhouette icon maps every non-key pixel to index 254 and keeps key pixels at 255. Entry 254
// gets a single colour: white in area 6, black in area 0.
TEST_F(BitmapArea, SilhouetteIconTakesTheColourOfEntry255) {
    struct Case {
        int area;
        uint32_t clut_offset;
        ClutEntry colour;  // entry 254, in which every non-key pixel shows
        uint8_t key_alpha;
    };
    const Case cases[] = {
        {6, 4096, ClutEntry{127, 128, 235, 255}, 0},  // white, on a see-through background
        {0, 0, ClutEntry{128, 128, 0, 255}, 255},     // area 0 with the black key box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        TearDown();
        SetUp();
        BmpFixture bmp = picture(8, 5);
        // Entry 255 of the file's palette is made white, giving the expected cr 127, cb 128, y 235
        // in area 6.
        bmp.set_entry(255, 255, 255, 255);
        PictureView& item = item_with(kBmpIcon01, bmp, kBmpSilhouetteCelsius);
        uint8_t* dest = slot_of(0);
        uint32_t size = 0;
        ASSERT_EQ(insert(0, c.area, dest, item, &size), 0);
        EXPECT_TRUE(same_entry(clut(c.clut_offset)[254], c.colour));
        EXPECT_EQ(clut(c.clut_offset)[255].alpha, c.key_alpha);
        for (int r = 0; r < 5; ++r) {
            for (int col = 0; col < 8; ++col) {
                uint8_t want = bmp.rows_top_first[r * 8 + col] == 255 ? 255 : 254;
                // An 8-pixel-wide icon is padded to a pitch of 32.
                ASSERT_EQ(dest[r * 32 + col], want) << "row " << r << " column " << col;
            }
        }
    }
}

// A second pass over an area that is already drawn, same place and same picture, only reports the
// size. It writes no byte, prints nothing and leaves the record unchanged byte for byte.
TEST_F(BitmapArea, LaterPassesOnlyReportTheSize) {
    PictureView& item = item_with(kBmpBattery, picture(100, 37), kBmpOwnPalette);
    uint8_t* dest = slot_of(1);
    uint32_t size = 0;
    ASSERT_EQ(insert(1, 3, dest, item, &size), 0);
    // The item is loaded once per process: a second pass must not need the file.
    root_.remove("res/item3.bmp");
    std::vector<uint8_t> before = buffer_;
    // A copy, compared with memcmp once the pass is done.
    OverlayInsert record = overlay_inserts[1];

    size = 0;
    std::string out;
    EXPECT_EQ(insert(1, 3, dest, item, &size, kBudget, &out), 0);
    EXPECT_EQ(size, 5120u);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(buffer_ == before);
    EXPECT_EQ(memcmp(&record, &overlay_inserts[1], sizeof record), 0);
}

// Two streams showing the same item each get a full copy in their own slot and their own record.
// After that, further passes over either stream write nothing.
TEST_F(BitmapArea, EverySelectedStreamGetsItsOwnCopy) {
    BmpFixture bmp = picture(100, 37);
    PictureView& item = item_with(kBmpMoon, bmp, kBmpOwnPalette);
    uint32_t size = 0;
    ASSERT_EQ(insert(1, 4, slot_of(1), item, &size), 0);
    root_.remove("res/item4.bmp");  // the second stream draws from the loaded picture
    ASSERT_EQ(insert(2, 4, slot_of(2), item, &size), 0);
    EXPECT_EQ(size, 5120u);

    for (int stream : {1, 2}) {
        SCOPED_TRACE(stream);
        const OverlayArea& a = overlay_inserts[stream].areas[4];
        EXPECT_EQ(a.enable, 1);
        EXPECT_EQ(a.total_size, 5120u);
        EXPECT_EQ(a.data_offset, offset_of(slot_of(stream)));
        EXPECT_EQ(overlay_inserts[stream].id, static_cast<uint32_t>(stream));
        EXPECT_EQ(overlay_inserts[stream].enable & 1, 1);
        // Stream 2's block must match stream 1's byte for byte.
        EXPECT_EQ(memcmp(slot_of(stream), slot_of(1), 5120), 0);
        // Byte 0 is the key pixel set by picture(); byte 1 is the fixture's pattern value for row
        // 0, column 1.
        EXPECT_EQ(slot_of(stream)[0], 255);
        EXPECT_EQ(slot_of(stream)[1], BmpFixture::pattern(0, 1));
    }
    // The copy ends exactly at 5120 bytes.
    EXPECT_EQ(slot_of(2)[5120], kUntouched);

    // Then neither stream is drawn again.
    std::vector<uint8_t> before = buffer_;
    for (int stream : {1, 2}) {
        size = 0;
        EXPECT_EQ(insert(stream, 4, slot_of(stream), item, &size), 0);
        EXPECT_EQ(size, 5120u);
    }
    EXPECT_TRUE(buffer_ == before);
}

// The same area handed a new destination is drawn again at that place, and the record's
// data_offset follows it.
TEST_F(BitmapArea, MovedPositionIsDrawnAgainThere) {
    PictureView& item = item_with(kBmpMoon, picture(100, 37), kBmpOwnPalette);
    uint32_t size = 0;
    ASSERT_EQ(insert(1, 4, slot_of(1), item, &size), 0);
    // An area before this one failed on the next pass: the slot shifted.
    uint8_t* moved = slot_of(1) + 2048;
    ASSERT_EQ(insert(1, 4, moved, item, &size), 0);
    EXPECT_EQ(overlay_inserts[1].areas[4].data_offset, offset_of(moved));
    // The old block's first 16 rows lie before the new start and are not overwritten. So they
    // still match rows 0 to 15 of the new copy.
    EXPECT_EQ(memcmp(moved, slot_of(1), 2048), 0);  // rows 0 to 15 equal at both places
    EXPECT_EQ(moved[1], BmpFixture::pattern(0, 1));
    // The last byte of the block, row 39 column 127, is padding.
    EXPECT_EQ(moved[5119], 255);
}

// With a room of 5119 bytes the 5120-byte block does not fit. The call returns kAreaLeftOut but
// still reports the size. Nothing is written, the area and stream stay off and no picture is kept.
TEST_F(BitmapArea, PictureLargerThanTheRoomLeftIsLeftOutWithOneLine) {
    PictureView& item = item_with(kBmpIcon02, picture(100, 37), kBmpOwnPalette);
    std::vector<uint8_t> before = buffer_;
    uint32_t size = 0;
    std::string out;
    EXPECT_EQ(insert(1, 5, slot_of(1), item, &size, 5119, &out), kAreaLeftOut);
    EXPECT_EQ(size, 5120u);
    EXPECT_EQ(out, "");
    // The deferred line names the room left, the stream and stream_budget.
    EXPECT_EQ(said_left_out(1), "/res/item5.bmp takes 5120 bytes, more than the 5119 bytes of stream 1's " +
                                    std::to_string(stream_budget) + "-byte budget left for it: left out\n");
    EXPECT_TRUE(buffer_ == before);
    EXPECT_EQ(overlay_inserts[1].areas[5].enable, 0);
    EXPECT_EQ(overlay_inserts[1].areas[5].total_size, 0u);
    EXPECT_EQ(overlay_inserts[1].enable, 0);
    EXPECT_EQ(stored_image_count(), 0);
    // Said once: the same picture with no more room stays out silently.
    EXPECT_EQ(insert(1, 5, slot_of(1), item, &size, 4000, &out), kAreaLeftOut);
    EXPECT_EQ(out + said_left_out(1), "");

    // Exactly the room left is enough.
    EXPECT_EQ(insert(1, 5, slot_of(1), item, &size, 5120), 0);
    EXPECT_EQ(overlay_inserts[1].areas[5].enable, 1);
}

// An area that was drawn but no longer fits is switched off without touching the buffer, and comes
// back on the next pass that has room. One whose file has gone fails with -1, is switched off and
// has its stored picture released.
TEST_F(BitmapArea, AreaThatStopsFittingOrLoadingIsSwitchedOff) {
    PictureView& item = item_with(kBmpIcon02, picture(100, 37), kBmpOwnPalette);
    uint32_t size = 0;
    ASSERT_EQ(insert(1, 5, slot_of(1), item, &size), 0);

    // Drawn before, but this pass has less room than the area takes.
    std::vector<uint8_t> before = buffer_;
    size = 0;
    EXPECT_EQ(insert(1, 5, slot_of(1), item, &size, 4000), kAreaLeftOut);
    EXPECT_EQ(size, 5120u);
    EXPECT_EQ(overlay_inserts[1].areas[5].enable, 0);
    EXPECT_TRUE(buffer_ == before);
    ASSERT_EQ(insert(1, 5, slot_of(1), item, &size), 0);
    EXPECT_EQ(overlay_inserts[1].areas[5].enable, 1);

    // Its path now names a file that is not there: the area goes off and
    // the picture it showed is released.
    snprintf(item.path, sizeof item.path, "%s", "/res/gone.bmp");
    std::string out;
    EXPECT_EQ(insert(1, 5, slot_of(1), item, &size, kBudget, &out), -1);
    EXPECT_EQ(out, "Cann't open the file /res/gone.bmp\n"
                   "----->insert_bmp_ovlerylay_cpio:691 Read /res/gone.bmp error\n");
    EXPECT_EQ(overlay_inserts[1].areas[5].enable, 0);
    EXPECT_EQ(stored_image_count(), 0);
}

// Rewriting the same path with a 60x20 picture and calling check_stored_images makes the next pass
// read and draw it again. The result is a 64 x 20 = 1280-byte block, and the old stored picture is
// dropped.
TEST_F(BitmapArea, PictureWhoseFileChangedIsReadAndDrawnAgain) {
    BmpFixture first = picture(100, 37);
    PictureView& item = item_with(kBmpIcon02, first, kBmpOwnPalette);
    uint32_t size = 0;
    ASSERT_EQ(insert(1, 5, slot_of(1), item, &size), 0);
    const uint8_t first_pixel = slot_of(1)[1];

    // The same path, another picture of another size.
    BmpFixture second = picture(60, 20);
    // Pixel 1 is made to differ from the first picture's, so a redraw can be seen.
    second.rows_top_first[1] = static_cast<uint8_t>(first_pixel + 7);
    item_with(kBmpIcon02, second, kBmpOwnPalette);
    check_stored_images();
    std::string out;
    ASSERT_EQ(insert(1, 5, slot_of(1), item, &size, kBudget, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(size, 64u * 20u);
    EXPECT_EQ(overlay_inserts[1].areas[5].width, 64);
    EXPECT_EQ(slot_of(1)[1], static_cast<uint8_t>(first_pixel + 7));
    // Only the new picture is stored.
    EXPECT_EQ(stored_image_count(), 1);  // the old picture is gone

    // Unchanged since: nothing is read or written again.
    check_stored_images();
    std::vector<uint8_t> before = buffer_;
    ASSERT_EQ(insert(1, 5, slot_of(1), item, &size), 0);
    EXPECT_TRUE(buffer_ == before);
}

// A file with a bad signature fails once with -1 and two printed lines. After that the pass
// returns kAreaRefusedBefore silently, until a valid file is written under the path.
TEST_F(BitmapArea, RefusedPictureIsNotReadAgainUntilItChanges) {
    BmpFixture broken = picture(100, 37);
    broken.signature[0] = 'P';
    PictureView& item = item_with(kBmpIcon02, broken, kBmpOwnPalette);
    uint32_t size = 0;
    std::string out;
    EXPECT_EQ(insert(1, 5, slot_of(1), item, &size, kBudget, &out), -1);
    EXPECT_EQ(out, "Not bmp file:/res/item5.bmp!\n----->insert_bmp_ovlerylay_cpio:691 Read /res/item5.bmp error\n");
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(insert(1, 5, slot_of(1), item, &size, kBudget, &out), kAreaRefusedBefore);
        EXPECT_EQ(out, "");
    }
    // Mended: read again, and shown.
    item_with(kBmpIcon02, picture(100, 37), kBmpOwnPalette);
    EXPECT_EQ(insert(1, 5, slot_of(1), item, &size, kBudget, &out), 0) << out;
    EXPECT_EQ(overlay_inserts[1].areas[5].enable, 1);
}

// A view with an empty path fails with -1 on every pass, printing the same lines each time. It
// writes neither the buffer nor *size (still 77), and leaves the area record all zeros.
TEST_F(BitmapArea, ItemWithoutFileFailsOnEveryPassAndWritesNothing) {
    const PictureView item{};  // a box: no file
    std::vector<uint8_t> before = buffer_;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        uint32_t size = 77;
        std::string out;
        EXPECT_EQ(insert(1, 6, slot_of(1), item, &size, kBudget, &out), -1);
        EXPECT_EQ(out, "Cann't open the file \n----->insert_bmp_ovlerylay_cpio:691 Read  error\n");
        EXPECT_EQ(size, 77u);
    }
    EXPECT_TRUE(buffer_ == before);
    OverlayArea zero{};
    EXPECT_EQ(memcmp(&overlay_inserts[1].areas[6], &zero, sizeof zero), 0);
}

// Expected table offset per area. Areas 8 and 10 share 8192, area 9 sits at 7168, and areas 1, 2,
// 12 and -1 have no slot.
TEST_F(BitmapArea, ColourTableSlots) {
    struct Case { int area; uint32_t offset; };
    const Case cases[] = {{0, 0},     {3, 1024},  {4, 2048},  {5, 3072},         {6, 4096},
                          {7, 5120},  {8, 8192},  {9, 7168},  {10, 8192},        {11, 9216},
                          {1, kNoClutSlot}, {2, kNoClutSlot}, {12, kNoClutSlot}, {-1, kNoClutSlot}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(bitmap_clut_offset(c.area), c.offset);
    }
}

// Area 8's table at 8192 is written, while the text table's kClutSize bytes at kTextClutOffset
// stay untouched.
TEST_F(BitmapArea, BatteryIconInArea8LeavesTheTextTableAlone) {
    PictureView& item = item_with(kBmpBattery, picture(100, 37), kBmpOwnPalette);
    uint32_t size = 0;
    ASSERT_EQ(insert(0, 8, stream_slot_start(5), item, &size), 0);
    EXPECT_EQ(overlay_inserts[0].areas[8].clut_offset, 8192u);
    for (uint32_t i = kTextClutOffset; i < kTextClutOffset + kClutSize; ++i) ASSERT_EQ(buffer_[i], kUntouched);
}

// Each case returns -1 with one line and writes nothing. Area 1 has no table slot and stream 8 is
// refused, so both are "cannot be placed". A block that would run past the buffer's end, or start
// inside the colour-table region, lies outside.
TEST_F(BitmapArea, RefusesPlacesOutsideTheBuffer) {
    PictureView& item = item_with(kBmpBattery, picture(100, 37), kBmpOwnPalette);
    struct Case { int stream; int area; uint8_t* dest; const char* out; };
    const Case cases[] = {
        {1, 1, slot_of(1), "Bmp /res/item3.bmp cannot be placed in area 1 of stream 1\n"},
        {8, 3, slot_of(1), "Bmp /res/item3.bmp cannot be placed in area 3 of stream 8\n"},
        {5, 3, stream_slot_start(7) + kBudget - 100,
         "Bmp /res/item3.bmp: area 3 of stream 5 would lie outside the overlay buffer\n"},
        {1, 3, overlay_buffer + 100,
         "Bmp /res/item3.bmp: area 3 of stream 1 would lie outside the overlay buffer\n"},
    };
    std::vector<uint8_t> before = buffer_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        uint32_t size = 0;
        std::string out;
        EXPECT_EQ(insert(c.stream, c.area, c.dest, item, &size, kBudget, &out), -1);
        EXPECT_EQ(out, c.out);
    }
    EXPECT_TRUE(buffer_ == before);
}


// A picture of its own palette, different for every `seed`: what
// stampel-bmp makes of each resolution's icons.
BmpFixture own_palette_picture(int32_t width, int32_t height, int seed) {
    // Palette components are computed from the index and the seed in uint8_t arithmetic, so
    // different seeds give different tables.
    BmpFixture bmp;
    bmp.width = width;
    bmp.height = height;
    for (int i = 0; i < 256; ++i)
        bmp.set_entry(i, static_cast<uint8_t>(i * 7 + seed * 31), static_cast<uint8_t>(i * 13 + seed * 57),
                      static_cast<uint8_t>(i * 5 + seed * 101));
    bmp.fill_pattern();
    // Every third pixel of the first row holds the key index 255.
    for (int c = 0; c < width; c += 3) bmp.rows_top_first[static_cast<size_t>(c)] = 255;  // see-through dots
    return bmp;
}

// Squared distance in Y, Cb and Cr. For example, differences of 1, 2 and 2 give 1 + 4 + 4 = 9.
int distance(const ClutEntry& a, const ClutEntry& b) {
    const int dy = a.y - b.y, dcb = a.cb - b.cb, dcr = a.cr - b.cr;
    return dy * dy + dcb * dcb + dcr * dcr;
}

// Streams of several sizes, each size with its own icons and each icon with
// its own palette: more tables than slots. Whatever the slots hold, every
// shown area drawn through the table its record names must give the
// picture's colours: exactly when it is not named as remapped, else the
// nearest entry of that table (see-through staying see-through). Then the
// streams of one size change their pictures, and every area is checked
// again: a table an area was remapped into must still be there.
TEST_F(BitmapArea, EveryShownAreaGetsItsPicturesColoursThroughItsTable) {
    // remaps says whether the daemon is expected to print "no free colour table slot" in the first
    // round.
    struct Case { int streams; int sizes; bool remaps; };
    const Case cases[] = {{2, 2, false}, {3, 3, false}, {6, 4, true}, {6, 6, true}};
    // These four areas each have their own table slot, at 1024 to 4096.
    const int areas[] = {3, 4, 5, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.streams << " streams, " << c.sizes << " sizes");
        // The root keeps files from earlier cases. Only the daemon state and the buffer are reset,
        // and the buffer is attached again.
        reset_daemon_state();
        std::fill(buffer_.begin(), buffer_.end(), kUntouched);
        overlay_buffer_attach(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
        struct Shown { std::string path; BmpFixture bmp; };
        std::map<std::pair<int, int>, Shown> shown;  // (stream, area)
        // One view per stream and area, kept across rounds so that an unchanged path reaches the
        // daemon again.
        std::vector<PictureView> items(static_cast<size_t>(c.streams) * 4);
        std::string said;
        // Streams with the same size index share the same pictures. A stream's four areas are
        // packed one after another in its slot, each starting where the previous block ended.
        auto compose = [&](int round, int changed_size) {
            for (int stream = 0; stream < c.streams; ++stream) {
                const int size = stream % c.sizes;
                uint8_t* at = slot_of(stream);
                for (int a = 0; a < 4; ++a) {
                    // Only streams of changed_size get new seeds, and so new paths. For example,
                    // size 1, area 2 in round 1 gives 4 + 2 + 100 = 106.
                    const int seed = size * 4 + a + (size == changed_size ? 100 * round : 0);
                    const std::string rel = "res/s" + std::to_string(seed) + ".bmp";
                    BmpFixture bmp = own_palette_picture(36 + 8 * size, 20 + a, seed);
                    // The file is written only when this area will show a path it did not show
                    // before.
                    if (shown.count({stream, areas[a]}) == 0 || shown[{stream, areas[a]}].path != "/" + rel)
                        root_.write_file(rel, bmp.bytes());
                    PictureView& item = items[static_cast<size_t>(stream) * 4 + a];
                    snprintf(item.path, sizeof item.path, "/%s", rel.c_str());
                    item.kind = kBmpOwnPalette;
                    uint32_t block = 0;
                    std::string out;
                    // Every insert must succeed. Its output is gathered into said, where check()
                    // looks for remap messages.
                    ASSERT_EQ(insert(stream, areas[a], at, item, &block, kBudget, &out), 0) << out;
                    said += out;
                    at += block;
                    shown[{stream, areas[a]}] = Shown{item.path, bmp};
                }
            }
        };
        // For every shown area, each byte of its block is looked up in the table its record names
        // and compared with the colour the picture's own palette gives.
        auto check = [&]() {
            std::vector<bool> in_block(buffer_.size(), false);
            for (const auto& [key, picture] : shown) {
                const int stream = key.first, area = key.second;
                SCOPED_TRACE(::testing::Message() << "stream " << stream << " area " << area);
                const OverlayArea& rec = overlay_inserts[stream].areas[area];
                ASSERT_EQ(rec.enable, 1);
                // The table must lie within the colour-table region and must not be the text
                // table.
                ASSERT_LT(rec.clut_offset, kClutRegionSize);
                ASSERT_NE(rec.clut_offset, kTextClutOffset);
                const ClutEntry* table = clut(rec.clut_offset);
                const std::string named = " for " + picture.path + " in area " + std::to_string(area) +
                                          " of stream " + std::to_string(stream) + ":";
                // An area counts as remapped when the output names its path, area and stream in
                // this form.
                const bool remapped = said.find(named) != std::string::npos;
                for (uint32_t r = 0; r < rec.height; ++r) {
                    for (uint32_t col = 0; col < rec.pitch; ++col) {
                        const size_t at = rec.data_offset + static_cast<size_t>(r) * rec.pitch + col;
                        in_block[at] = true;
                        const BmpFixture& bmp = picture.bmp;
                        const bool inside = r < static_cast<uint32_t>(bmp.height) && col < static_cast<uint32_t>(bmp.width);
                        const uint8_t value = inside ? bmp.rows_top_first[r * bmp.width + col] : 255;
                        // Palette entries are four bytes in blue, green, red order, so e[2] is
                        // red.
                        const uint8_t* e = &bmp.palette_bgra[4 * value];
                        const Ycbcr want = rgb_to_ycbcr(e[2], e[1], e[0]);
                        const ClutEntry wanted{want.cr, want.cb, want.y, static_cast<uint8_t>(value == 255 ? 0 : 255)};
                        const ClutEntry& got = table[buffer_[at]];
                        ASSERT_EQ(got.alpha, wanted.alpha) << r << "," << col;
                        if (wanted.alpha == 0) continue;
                        if (!remapped) {
                            ASSERT_EQ(distance(got, wanted), 0) << r << "," << col;
                            continue;
                        }
                        // nearest ends up as the smallest distance from the wanted colour to any
                        // opaque entry. The pixel's entry must reach it, and on a tie any of the
                        // tied entries passes.
                        int nearest = -1;
                        for (int i = 0; i < 256; ++i)
                            if (table[i].alpha != 0 && (nearest < 0 || distance(table[i], wanted) < nearest))
                                nearest = distance(table[i], wanted);
                        ASSERT_EQ(distance(got, wanted), nearest) << r << "," << col;
                    }
                }
            }
            // Every byte past the colour tables that lies in no area's block must still be
            // untouched.
            for (size_t i = kClutRegionSize; i < buffer_.size(); ++i)
                if (!in_block[i]) {
                    ASSERT_EQ(buffer_[i], kUntouched) << "byte " << i << " outside every block";
                }
        };
        compose(0, -1);
        check();
        // The first round must print the slot-shortage line exactly when the case expects
        // remapping.
        EXPECT_EQ(said.find("no free colour table slot") != std::string::npos, c.remaps) << said;
        // Round 1 changes the pictures of size 0. Round 2 changes those of the last size, which is
        // size 1 in the two-size case.
        compose(1, 0);
        check();
        compose(2, c.sizes - 1);
        check();
    }
}

}  // namespace
