// SPDX-License-Identifier: MIT
//
// stampel-snapshot: what a stream shows, drawn from a hand-made root.
#include <png.h>

#include <cstring>

#include "support/sim_root.h"
#include <gtest/gtest.h>

namespace {

// An area as a log line carries it; a default Area is enabled with every size zero, while Area{0}
// sets only enable, to zero, for an unused area.
struct Area {
    int enable = 1, width = 0, pitch = 0, height = 0, start_x = 0, start_y = 0;
    // Unsigned 32-bit in the record: wider than a long on 32-bit targets.
    long long clut_offset = 0, data_offset = 0;
};

// One set_overlay_insert log line as the simulated driver writes it.
std::string insert_line(int seq, int id, int enable, int result, const std::vector<Area>& areas) {
    // Fields come in the driver's order; t_ms is ten times seq, errno is 0 for a result of 0 and 5
    // for any other, and total_size is always pitch times height, so a test that changes pitch or
    // height keeps it matching.
    std::string line = "{\"seq\":" + std::to_string(seq) + ",\"t_ms\":" + std::to_string(seq * 10) +
                       ",\"request\":\"set_overlay_insert\",\"result\":" + std::to_string(result) +
                       ",\"errno\":" + (result == 0 ? "0" : "5") + ",\"id\":" + std::to_string(id) +
                       ",\"enable\":" + std::to_string(enable) + ",\"areas\":[";
    // Every line carries exactly twelve areas; those past the given list are disabled and all
    // zero.
    for (int i = 0; i < 12; ++i) {
        Area a = i < int(areas.size()) ? areas[i] : Area{0};
        if (i > 0) line += ",";
        line += "{\"enable\":" + std::to_string(a.enable) + ",\"width\":" + std::to_string(a.width) +
                ",\"pitch\":" + std::to_string(a.pitch) + ",\"height\":" + std::to_string(a.height) +
                ",\"total_size\":" + std::to_string(static_cast<long long>(a.pitch) * a.height) +
                ",\"start_x\":" + std::to_string(a.start_x) + ",\"start_y\":" + std::to_string(a.start_y) +
                ",\"clut_offset\":" + std::to_string(a.clut_offset) +
                ",\"data_offset\":" + std::to_string(a.data_offset) + "}";
    }
    return line + "]}\n";
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Pixels are packed three bytes each, row by row: in a 64-wide picture, (8, 4) starts at (4 x
    // 64 + 8) x 3 = 792.
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Uses libpng's simplified API: the image must be zeroed with its version set before the header is
// read, and the format is chosen only after that, so PNG_IMAGE_SIZE sizes an 8-bit RGB buffer; a
// row stride of 0 means packed rows, and either stage failing returns false.
bool read_png(const std::string& path, Picture* picture) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture->width = int(image.width);
    picture->height = int(image.height);
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

// A 16 KiB region for colour tables followed by 4096 bytes of pixel indices, which start at
// kDataOffset.
constexpr int kBufferSize = 16384 + 4096;
constexpr int kDataOffset = 16384;

// A 64 x 32 stream 1, a colour table at 0 and an 8 x 4 area of four colours
// at (8, 4): columns 0-1 opaque white, 2-3 opaque red, 4-5 half-covering
// white, 6-7 see-through.
class SnapshotTest : public ::testing::Test {
protected:
    // Builds the buffer file at var/iav/overlay.buf with the colour table at offset 0 and the
    // area's rows at kDataOffset.
    void SetUp() override {
        root.write_file("dev/iav", driver_config({"stream 1 2 64 32"}));
        std::string buffer(kBufferSize, '\0');
        // A table entry is four bytes in the order Cr, Cb, Y, alpha; entry 0 stays all zero, so
        // index 0 has alpha 0 and lets the frame through.
        auto entry = [&](int i, int cr, int cb, int y, int alpha) {
            buffer[4 * i + 0] = char(cr);
            buffer[4 * i + 1] = char(cb);
            buffer[4 * i + 2] = char(y);
            buffer[4 * i + 3] = char(alpha);
        };
        entry(1, 128, 128, 235, 255);  // white
        entry(2, 240, 90, 81, 255);    // red
        entry(3, 128, 128, 235, 128);  // white, half
        const char row[8] = {1, 1, 2, 2, 3, 3, 0, 0};
        // Eight rows, 32 bytes apart to match the pitch in area_at, each with the eight indices in
        // its first bytes; the areas here use only four of the rows.
        for (int r = 0; r < 8; ++r) memcpy(&buffer[kDataOffset + r * 32], row, 8);
        root.write_file("var/iav/overlay.buf", buffer);
    }

    // An 8 x 4 area at (x, y) over the rows written in SetUp, using the table at offset 0.
    Area area_at(int x, int y) const {
        Area a;
        a.width = 8;
        a.pitch = 32;
        a.height = 4;
        a.start_x = x;
        a.start_y = y;
        a.clut_offset = 0;
        a.data_offset = kDataOffset;
        return a;
    }

    // Runs the program with the root, the stream number as text and the host path of the PNG to
    // write.
    ProgramResult snapshot(const std::string& stream = "1") {
        return run_program("stampel-snapshot", {root.path(), stream, png_path()});
    }
    std::string png_path() const { return root.host_path("out.png"); }

    TempSimRoot root;
};

// tolerance allows for rounding in the colour conversion.
void expect_rgb(const uint8_t* p, int r, int g, int b, int tolerance = 0) {
    EXPECT_NEAR(p[0], r, tolerance);
    EXPECT_NEAR(p[1], g, tolerance);
    EXPECT_NEAR(p[2], b, tolerance);
}

// Of the five log lines only seq 3 is drawn: seq 2 is replaced by it, seq 4 is for stream 2 and
// seq 5 was refused; each of those would put white at (0, 0), which the checks below find grey.
TEST_F(SnapshotTest, BlendsTheLastEnabledRecordOverTheTestFrame) {
    Area clipped = area_at(60, 28);  // only 4 x 4 of it inside the frame
    Area moved = area_at(0, 0);
    std::string log = "{\"seq\":1,\"t_ms\":0,\"request\":\"open\",\"result\":0,\"errno\":0}\n";
    log += insert_line(2, 1, 1, 0, {moved});          // replaced by the next record
    log += insert_line(3, 1, 1, 0, {area_at(8, 4), Area{0}, clipped});
    log += insert_line(4, 2, 1, 0, {area_at(0, 0)});  // another stream
    log += insert_line(5, 1, 1, -1, {moved});         // refused by the driver
    root.write_file("var/iav/requests.log", log);

    ProgramResult r = snapshot();
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    Picture p;
    ASSERT_TRUE(read_png(png_path(), &p));
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 32);

    SCOPED_TRACE(r.out);
    expect_rgb(p.at(8, 4), 255, 255, 255);
    expect_rgb(p.at(9, 7), 255, 255, 255);
    // Red, converted from its Cr, Cb and Y entry, may round off by up to 2 per channel.
    expect_rgb(p.at(10, 5), 255, 0, 0, 2);
    // Alpha 128 of 255 over grey 128 gives 128 + 127 x 128 / 255, about 191.7, so 192 within 1.
    expect_rgb(p.at(12, 4), 192, 192, 192, 1);  // half white over grey 128
    expect_rgb(p.at(14, 4), 128, 128, 128);     // see-through
    // Outside the area: the checkerboard, 128 and 160 in 16-pixel squares.
    expect_rgb(p.at(0, 0), 128, 128, 128);
    // Row 8 lies just below the area's four rows, 4 to 7.
    expect_rgb(p.at(8, 8), 128, 128, 128);
    // x 16 falls in the second 16-pixel square of the top row, the lighter one.
    expect_rgb(p.at(16, 4), 160, 160, 160);
    expect_rgb(p.at(20, 20), 128, 128, 128);
    // The clipped area's visible corner.
    expect_rgb(p.at(60, 28), 255, 255, 255);
    expect_rgb(p.at(61, 31), 255, 255, 255);
    // Only columns 60 to 63 and rows 28 to 31 of the clipped area are inside the frame, so its
    // column 3, red, is the last one drawn.
    expect_rgb(p.at(63, 31), 255, 0, 0, 2);
}

// The newest record for stream 1 has enable 0, so no area is drawn even though the older one is
// enabled, and the output says the overlay is hidden.
TEST_F(SnapshotTest, HiddenOverlayGivesTheBareFrame) {
    std::string log = insert_line(1, 1, 1, 0, {area_at(8, 4)});
    log += insert_line(2, 1, 0, 0, {area_at(8, 4)});
    root.write_file("var/iav/requests.log", log);

    ProgramResult r = snapshot();
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("overlay hidden"), std::string::npos) << r.out;
    Picture p;
    ASSERT_TRUE(read_png(png_path(), &p));
    expect_rgb(p.at(8, 4), 128, 128, 128);
}

TEST_F(SnapshotTest, FailsWithoutARecordToShow) {
    struct Case { const char* name; std::string log; const char* message; };
    // A refused record does not count as a record at all, and records that are all disabled give a
    // message of their own.
    const Case cases[] = {
        {"no log", "", "cannot read "},
        {"no record", "{\"seq\":1,\"t_ms\":0,\"request\":\"open\",\"result\":0,\"errno\":0}\n",
         "no overlay record for stream 1"},
        {"other stream only", insert_line(1, 2, 1, 0, {area_at(0, 0)}), "no overlay record for stream 1"},
        {"refused only", insert_line(1, 1, 1, -1, {area_at(0, 0)}), "no overlay record for stream 1"},
        {"never enabled", insert_line(1, 1, 0, 0, {area_at(0, 0)}) + insert_line(2, 1, 0, 0, {}),
         "no enabled overlay record for stream 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first, so each case has no log unless it writes one, and a PNG
        // left from an earlier case cannot pass the check.
        root.remove("var/iav/requests.log");
        root.remove("out.png");
        if (!c.log.empty()) root.write_file("var/iav/requests.log", c.log);
        ProgramResult r = snapshot();
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(root.exists("out.png"));
    }
}

TEST_F(SnapshotTest, SkipsAreasOutsideTheBufferFile) {
    struct Case { const char* name; Area area; };
    // Starts from the good 8 x 4 area at (8, 4) and changes only the table offset, data offset,
    // height and pitch; the log line's total_size follows pitch and height.
    auto bad = [&](long long clut, long long data, int height, int pitch) {
        Area a = area_at(8, 4);
        a.clut_offset = clut;
        a.data_offset = data;
        a.height = height;
        a.pitch = pitch;
        return a;
    };
    // Against the 20480-byte file: a table at 20480 - 1023 is one byte short of the 1024 bytes
    // that the edge case below shows to fit, the first row at 20480 - 7 is one byte short of its
    // 8, and the fourth row, 96 bytes past 20480 - 103, is short the same way; the last cases sit
    // near the top of the 32-bit range.
    const Case cases[] = {
        {"colour table past the end", bad(kBufferSize - 1023, kDataOffset, 4, 32)},
        {"colour table far away", bad(4294967295LL, kDataOffset, 4, 32)},
        {"first row past the end", bad(0, kBufferSize - 7, 4, 32)},
        {"last row past the end", bad(0, kBufferSize - 3 * 32 - 7, 4, 32)},
        {"huge pitch", bad(0, kDataOffset, 4, 65535)},
        {"data far away", bad(0, 4294967295LL, 65535, 65535)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good area after the bad one is still drawn.
        root.write_file("var/iav/requests.log", insert_line(1, 1, 1, 0, {c.area, area_at(40, 20)}));
        ProgramResult r = snapshot();
        ASSERT_EQ(r.exit_status, 0) << r.err;
        // The skip is reported on stderr with the area's index, while the program still exits 0.
        EXPECT_NE(r.err.find("area 0"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("skipped"), std::string::npos) << r.err;
        Picture p;
        ASSERT_TRUE(read_png(png_path(), &p));
        expect_rgb(p.at(8, 4), 128, 128, 128);
        expect_rgb(p.at(40, 20), 255, 255, 255);
    }

    // The last byte of the file is the last byte an area may use.
    Area edge = bad(kBufferSize - 1024, kBufferSize - 3 * 32 - 8, 4, 32);
    // The table at 20480 - 1024 ends on the last byte, and the fourth row, starting at 20480 - 8,
    // ends there too; nothing is skipped, so stderr stays empty.
    root.write_file("var/iav/requests.log", insert_line(1, 1, 1, 0, {edge}));
    ProgramResult r = snapshot();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(SnapshotTest, RefusesBadArgumentsAndUnknownStreamSizes) {
    root.write_file("var/iav/requests.log", insert_line(1, 3, 1, 0, {area_at(0, 0)}));
    ProgramResult r = snapshot("3");  // stream 3 has no line in dev/iav
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("stream 3 has no picture size"), std::string::npos) << r.err;

    // x1 is not a stream number, so the program stops with exit status 2 and its usage line,
    // unlike the status 1 for a stream that has no size.
    r = run_program("stampel-snapshot", {root.path(), "x1", png_path()});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("Usage: stampel-snapshot [OPTION]... ROOT STREAM OUT.png"), std::string::npos) << r.err;
}

}  // namespace
