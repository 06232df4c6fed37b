// SPDX-License-Identifier: MIT
//
// stampel-mkroot: the tree it writes holds every file the daemon opens, in
// forms the daemon accepts, with pictures that fit the fixed layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "control/daemon_state.h"
#include "core/stamp.h"
#include "overlay/resources/bmp_loader.h"
#include "overlay/fastosd/glyph_sets.h"
#include "platform/platform.h"
#include "support/sim_root.h"
#include "tools/tool_fixture.h"

namespace {

// Places of the boot loader's layout that bound each picture: an icon runs
// from its own (aligned) x to the next item's x and down to the bottom of
// the frame, where the text boxes end.
struct Layout {
    // Frame size this row holds for; it also names the osd_res_8bit_WIDTH_HEIGHT folder.
    int width, height;
    int logo_y;
    int battery_x, battery_y;
    // Each x, y pair is the origin of one icon before alignment.
    int moon_x, moon_y;
    int icon02_x, icon02_y;
    int icon01_x, icon01_y;
    // x positions of the text items; here they serve only as right bounds of the icons before
    // them.
    int fahrenheit_x, celsius_x, date_x;
};

// Values follow Layout's field order; in the 1920x1080 row the moon starts at 1340, 1036 and is
// bounded on the right by the Fahrenheit reading at 1416.
const Layout kLayouts[] = {
    {1920, 1080, 976, 1244, 1032, 1340, 1036, 1448, 1036, 1530, 1036, 1416, 1496, 1576},
    {1280, 720, 652, 830, 696, 900, 696, 958, 696, 1012, 696, 932, 988, 1060},
    {848, 480, 436, 532, 458, 570, 458, 630, 458, 675, 458, 606, 652, 695},
    {2496, 1872, 1744, 1618, 1824, 1742, 1824, 1854, 1824, 1954, 1824, 1808, 1902, 2048},
};

// Clears the two low bits, rounding down to a multiple of 4: 1341 gives 1340, 1416 stays 1416.
int aligned(int v) { return v & ~3; }

// A camera-side absolute path; icon_names entries start with '/' and append to it directly.
std::string res_dir(const Layout& l) {
    return "/etc/init.d/Qirel_Res/osd_res_8bit_" + std::to_string(l.width) + "_" + std::to_string(l.height);
}

// 3 fixed names plus 6 batteries plus 30 moons, so 39 pictures per resolution.
std::vector<std::string> icon_names() {
    std::vector<std::string> names = {"/osdlogo-8bit.bmp", "/temp_hum/01-8bit.bmp", "/temp_hum/02-8bit.bmp"};
    char name[64];
    // Levels 0 to 5 inclusive, named ba00 to ba05.
    for (int i = 0; i <= 5; ++i) {
        snprintf(name, sizeof name, "/battery/ba%02d-8bit.bmp", i);
        names.push_back(name);
    }
    // Phases 0 to 29 inclusive, named moon00 to moon29.
    for (int i = 0; i <= 29; ++i) {
        snprintf(name, sizeof name, "/moon/moon%02d-8bit.bmp", i);
        names.push_back(name);
    }
    return names;
}

// A BMP of the tree loaded the daemon's way.
struct LoadedBmp {
    BmpImage item{};
    // Starts at -1 so a picture that was never loaded does not read as success.
    int result = -1;
    std::string out;
    // Captures stdout around load_bmp so whatever it prints lands in out, which the tests show on
    // failure.
    explicit LoadedBmp(const std::string& path) {
        ::testing::internal::CaptureStdout();
        result = load_bmp(path.c_str(), &item);
        out = ::testing::internal::GetCapturedStdout();
    }
    int width() const { return item.header.bmp_width; }
    int height() const { return item.header.bmp_height; }
    // Pixels whose colour is bright (luma above 150 on the 16..235 scale).
    int bright_pixels() const {
        // Index 255 is the key and shows nothing, so it is skipped before its palette luma is
        // looked at.
        int n = 0;
        for (int i = 0; i < item.data_size; ++i)
            if (item.data[i] != 255 && item.palette_y[item.data[i]] > 150) ++n;
        return n;
    }
    // pixels_not(255) counts every pixel that is drawn at all.
    int pixels_not(uint8_t value) const {
        int n = 0;
        for (int i = 0; i < item.data_size; ++i)
            if (item.data[i] != value) ++n;
        return n;
    }
};

// One tree is shared by every test, so the tests here only read it and never change it.
class MkrootTool : public ::testing::Test {
protected:
    // One tree for all cases: making it renders a few hundred pictures.
    static void SetUpTestSuite() {
        root_ = new TempSimRoot();
        // The result is stored, not asserted, so SetUp can report a failed build in every test
        // that depends on it.
        run_ = new ProgramResult(root_->made_by([] { return run_program("stampel-mkroot", {root_->path()}, {}, 60000); }));
    }
    static void TearDownTestSuite() {
        // The pointers are reset to null after deletion so no later use can reach freed objects.
        delete run_;
        delete root_;
        run_ = nullptr;
        root_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(font_available()) << kTestFont << " is missing (package fonts-dejavu-core)";
        // If the single build failed, each test stops here with the tool's output.
        ASSERT_EQ(run_->exit_status, 0) << run_->out << run_->err;
        // Daemon state is reset on both sides of each test so nothing carries over between tests.
        reset_daemon_state();
        // Comes before the tests call platform_fopen and load_bmp with the camera's absolute
        // paths.
        root_->use_in_process();
    }
    void TearDown() override { reset_daemon_state(); }

    static std::string property(const char* name) {
        std::string text = root_->read_file(std::string("proc/device-tree/") + name);
        // Keeps the text before the first NUL; text with no NUL stays whole, since find then
        // returns npos and substr takes everything.
        return text.substr(0, text.find('\0'));
    }

    static TempSimRoot* root_;
    static ProgramResult* run_;
};

TempSimRoot* MkrootTool::root_ = nullptr;
ProgramResult* MkrootTool::run_ = nullptr;

TEST_F(MkrootTool, WritesEveryFileTheDaemonOpens) {
    std::vector<std::string> files = {
        "/dev/iav",
        "/etc/inittab",
        "/sys/class/gpio/gpio52/value",
        "/sys/class/gpio/gpio53/value",
        "/sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw",
        "/etc/init.d/Qirel_Res/ttf/vector.ttf",
    };
    // Device-tree properties, each a file under /proc/device-tree.
    for (const char* p : {"fastosd_last_secs", "kx_time_zone", "kx_camera_bat_index", "kx_camraidstr",
                          "kx_camraid_on_osd", "kx_boot_mode"})
        files.push_back(std::string("/proc/device-tree/") + p);
    // Four glyph sets, numbered 1 to 4, each with an index file and a memory file.
    for (int n = 1; n <= 4; ++n) {
        files.push_back("/etc/init.d/Qirel_Res/ttf/" + std::to_string(n) + "_f_i.bin");
        files.push_back("/etc/init.d/Qirel_Res/ttf/" + std::to_string(n) + "_f_m.bin");
    }
    // 4 layouts times 39 names gives 156 pictures.
    for (const Layout& l : kLayouts)
        for (const std::string& name : icon_names()) files.push_back(res_dir(l) + name);
    for (const std::string& f : files) EXPECT_TRUE(root_->exists(f)) << f;

    // Without a font named, the tree carries DejaVu Sans Condensed.
    std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf", std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable definition rather than
    // a function declaration.
    const std::string font_bytes((std::istreambuf_iterator<char>(font)), std::istreambuf_iterator<char>());
    // Without this, a missing host font would compare two empty strings and pass.
    EXPECT_FALSE(font_bytes.empty());
    EXPECT_TRUE(root_->read_file("etc/init.d/Qirel_Res/ttf/vector.ttf") == font_bytes);
}

TEST_F(MkrootTool, DescribesTheDemoCamera) {
    const std::string driver = root_->read_file("dev/iav");
    // Each line includes its newline, so a value that is only a prefix of a longer one does not
    // match.
    for (const char* line : {"buffer_size 2113536\n", "stream 1 2 1920 1080\n", "stream 0 2 1280 720\n"})
        EXPECT_NE(driver.find(line), std::string::npos) << line;

    // Read the daemon's way: one "%d" or "%s" through the platform layer.
    struct Number {
        const char* name;
        int value;
    };
    for (const Number& n : {Number{"kx_time_zone", 8}, Number{"kx_camera_bat_index", 3},
                            Number{"kx_camraid_on_osd", 1}, Number{"kx_boot_mode", 0},
                            Number{"fastosd_last_secs", 1797192000}}) {
        SCOPED_TRACE(n.name);
        // The unique_ptr closes the file on every exit, including an ASSERT's early return; a null
        // pointer is never passed to fclose.
        std::unique_ptr<FILE, decltype(&fclose)> f(
            platform_fopen((std::string("/proc/device-tree/") + n.name).c_str(), "r"), &fclose);
        ASSERT_TRUE(f);
        // The scan count, not this starting value, decides whether a number was read.
        int value = -12345;
        ASSERT_EQ(fscanf(f.get(), "%d", &value), 1);
        EXPECT_EQ(value, n.value);
    }
    // property drops the NUL and anything after it, so only the name itself is compared.
    EXPECT_EQ(property("kx_camraidstr"), "CAM01");

    std::unique_ptr<FILE, decltype(&fclose)> adc(
        platform_fopen("/sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw", "r"),
        &fclose);
    ASSERT_TRUE(adc);
    int raw = -1;
    ASSERT_EQ(fscanf(adc.get(), "%d", &raw), 1);
    EXPECT_GE(raw, 0);
    // The raw reading must lie in 0 to 4095 inclusive.
    EXPECT_LE(raw, 4095);
    // The value file holds "0" with no trailing newline.
    EXPECT_EQ(root_->read_file("sys/class/gpio/gpio52/value"), "0");
}

TEST_F(MkrootTool, PicturesLoadAndFitTheLayout) {
    for (const Layout& l : kLayouts) {
        const std::string dir = res_dir(l);
        SCOPED_TRACE(dir);
        struct Bound {
            std::string name;
            // x, y is the picture's origin; next_x is the x of the item that bounds it on the
            // right.
            int x, y, next_x;
        };
        // The logo starts at x 0 and is bounded at x 200; unit icon 02 is bounded by the Celsius
        // reading and icon 01 by the date.
        std::vector<Bound> bounds = {
            {"/osdlogo-8bit.bmp", 0, l.logo_y, 200},
            {"/temp_hum/02-8bit.bmp", l.icon02_x, l.icon02_y, l.celsius_x},
            {"/temp_hum/01-8bit.bmp", l.icon01_x, l.icon01_y, l.date_x},
        };
        char name[64];
        for (int i = 0; i <= 5; ++i) {
            snprintf(name, sizeof name, "/battery/ba%02d-8bit.bmp", i);
            bounds.push_back({name, l.battery_x, l.battery_y, l.moon_x});
        }
        for (int i = 0; i <= 29; ++i) {
            snprintf(name, sizeof name, "/moon/moon%02d-8bit.bmp", i);
            bounds.push_back({name, l.moon_x, l.moon_y, l.fahrenheit_x});
        }
        for (const Bound& b : bounds) {
            SCOPED_TRACE(b.name);
            LoadedBmp bmp(dir + b.name);
            ASSERT_EQ(bmp.result, 0) << bmp.out;
            EXPECT_EQ(bmp.width() % 4, 0);
            // At 1920x1080 the moon may be aligned(1416) - aligned(1340) = 76 wide and, by the
            // next check, 1080 - aligned(1036) = 44 tall.
            EXPECT_LE(bmp.width(), aligned(b.next_x) - aligned(b.x));
            EXPECT_LE(bmp.height(), l.height - aligned(b.y));
            // At least one pixel must be something other than the key index.
            EXPECT_GT(bmp.pixels_not(255), 0) << "nothing drawn";
        }
    }
}

TEST_F(MkrootTool, LogoAvoidsTheColumnFillIndex) {
    // Area 0 shows index 254 see-through (it fills the columns right of a
    // narrow logo), so a logo pixel of 254 would be a hole.
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(res_dir(l));
        LoadedBmp logo(res_dir(l) + "/osdlogo-8bit.bmp");
        ASSERT_EQ(logo.result, 0) << logo.out;
        // Every pixel differs from 254, that is, none is a hole.
        EXPECT_EQ(logo.pixels_not(254), logo.width() * logo.height());
        // More than a third of the logo must be bright.
        EXPECT_GT(logo.bright_pixels(), logo.width() * logo.height() / 3);
    }
}

TEST_F(MkrootTool, UnitIconsAreWhiteSilhouettes) {
    for (const Layout& l : kLayouts) {
        for (const char* icon : {"/temp_hum/01-8bit.bmp", "/temp_hum/02-8bit.bmp"}) {
            SCOPED_TRACE(res_dir(l) + icon);
            LoadedBmp bmp(res_dir(l) + icon);
            ASSERT_EQ(bmp.result, 0) << bmp.out;
            // The overlay draws every non-key pixel in the colour of entry 255.
            EXPECT_EQ(bmp.item.palette_y[255], 235);
            // A Cb of 128 carries no blue-difference tint, so with Y at 235 the entry is white on
            // the 16..235 scale.
            EXPECT_EQ(bmp.item.palette_cb[255], 128);
            const int shape = bmp.pixels_not(255);
            EXPECT_GT(shape, 10);
            // Between 10 pixels and half the area: a drawn shape that is not a filled block.
            EXPECT_LT(shape, bmp.width() * bmp.height() / 2);
        }
    }
}

TEST_F(MkrootTool, MoonsFollowThePhaseAndBatteriesTheLevel) {
    // Only the 1920x1080 pictures are compared here.
    const std::string dir = res_dir(kLayouts[0]);
    auto moon = [&](int n) {
        char name[64];
        snprintf(name, sizeof name, "/moon/moon%02d-8bit.bmp", n);
        return dir + name;
    };
    // Icon 29 is lunar day 1 (new moon), 15 is lunar day 15 (full), 27 and 3
    // are crescents.
    LoadedBmp full(moon(15)), crescent_waxing(moon(27)), crescent_waning(moon(3)), dark(moon(29));
    EXPECT_GT(full.bright_pixels(), crescent_waxing.bright_pixels());
    EXPECT_GT(full.bright_pixels(), crescent_waning.bright_pixels());
    EXPECT_GT(crescent_waxing.bright_pixels(), dark.bright_pixels());
    // The new moon has no bright pixel at all.
    EXPECT_EQ(dark.bright_pixels(), 0);

    // The growing moon is lit on the right, the waning one on the left.
    auto lit_right_share = [](const LoadedBmp& m) {
        int right = 0, total = 0;
        for (int r = 0; r < m.height(); ++r)
            for (int c = 0; c < m.width(); ++c) {
                // Pixels are stored row by row, width indexes per row.
                const uint8_t v = m.item.data[r * m.width() + c];
                if (v != 255 && m.item.palette_y[v] > 150) {
                    ++total;
                    // For an odd width the middle column counts as right.
                    if (c >= m.width() / 2) ++right;
                }
            }
        // A moon with no bright pixel gives 0.0 instead of dividing by zero.
        return total ? static_cast<double>(right) / total : 0.0;
    };
    EXPECT_GT(lit_right_share(crescent_waxing), 0.9);
    EXPECT_LT(lit_right_share(crescent_waning), 0.1);

    // Starting at -1 means level 0 needs at least one drawn pixel; each later level must draw
    // strictly more.
    int previous = -1;
    for (int level = 0; level <= 5; ++level) {
        char name[64];
        snprintf(name, sizeof name, "/battery/ba%02d-8bit.bmp", level);
        LoadedBmp battery(dir + name);
        ASSERT_EQ(battery.result, 0) << battery.out;
        EXPECT_GT(battery.pixels_not(255), previous) << name;
        previous = battery.pixels_not(255);
    }
}

TEST_F(MkrootTool, GlyphSetsLoadAndHoldTheDisplayedCharacters) {
    for (int res_index = 0; res_index < kFontResourceCount; ++res_index) {
        SCOPED_TRACE(res_index);
        // Loads every resource from the tree's /etc/init.d/ folder before any slot is read.
        ASSERT_EQ(load_stream_font_resource_to_mem("/etc/init.d/", res_index), 0);
    }
    for (int i = 0; i < kFontResourceCount; ++i) {
        const FontResource& slot = font_resource_slot(i);
        for (const char* c = "CAM01 -22 100 12/13/2026 20:01:52"; *c; ++c) {
            // A first entry of 0 or more means the set holds the character; the cast keeps bytes
            // above 127 from becoming negative indexes.
            EXPECT_GE(slot.lookup.first_entry[static_cast<uint8_t>(*c)], 0) << *c;
        }
    }
}

TEST_F(MkrootTool, RefusesBadArguments) {
    // No operands is a usage error, status 2.
    ProgramResult usage = run_program("stampel-mkroot", {});
    EXPECT_EQ(usage.exit_status, 2);
    EXPECT_NE(usage.err.find("Usage: "), std::string::npos) << usage.err;

    TempSimRoot other;
    // The second operand names the font; a missing one fails with status 1.
    ProgramResult no_font =
        other.made_by([&] { return run_program("stampel-mkroot", {other.path(), other.path() + "/none.ttf"}); });
    EXPECT_EQ(no_font.exit_status, 1);
    EXPECT_NE(no_font.err.find("stampel-mkroot: cannot open font "), std::string::npos) << no_font.err;
}

TEST(MkrootRefusal, KeepsANonEmptyRootUnlessForced) {
    TempSimRoot dir;
    dir.write_file("camera/etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/osdlogo-8bit.bmp", "my own logo");
    const std::string root = dir.host_path("camera");

    // A folder that already holds files is refused with status 1; the existing logo stays and no
    // tree file is written.
    ProgramResult refused = run_program("stampel-mkroot", {root}, {}, 60000);
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err, "stampel-mkroot: cannot write into " + root +
                               ": the folder is not empty (--force writes over it)\n");
    EXPECT_EQ(dir.read_file("camera/etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/osdlogo-8bit.bmp"), "my own logo");
    EXPECT_FALSE(dir.exists("camera/dev/iav"));

    // --force writes the tree over it, wherever it stands on the line;
    // files of other names stay.
    dir.write_file("camera/notes.txt", "mine");
    // --force stands after the root here, so option order on the line does not matter.
    ProgramResult forced = run_program("stampel-mkroot", {root, "--force"}, {}, 60000);
    EXPECT_EQ(forced.exit_status, 0) << forced.err;
    EXPECT_TRUE(dir.exists("camera/dev/iav"));
    EXPECT_EQ(dir.read_file("camera/notes.txt"), "mine");
    EXPECT_NE(dir.read_file("camera/etc/init.d/Qirel_Res/osd_res_8bit_1920_1080/osdlogo-8bit.bmp"), "my own logo");

    // An empty folder is fine; a missing parent is never made.
    dir.write_file("empty/.keep", "");
    // Writing and then removing .keep leaves an existing, empty folder.
    dir.remove("empty/.keep");
    EXPECT_EQ(run_program("stampel-mkroot", {dir.host_path("empty")}, {}, 60000).exit_status, 0);
    ProgramResult deep = run_program("stampel-mkroot", {dir.host_path("no/such/root")}, {}, 60000);
    EXPECT_EQ(deep.exit_status, 1);
    EXPECT_NE(deep.err.find("cannot create folder " + dir.host_path("no/such/root") + ": No such file or directory"),
              std::string::npos)
        << deep.err;
    // The failed run made none of the missing parents.
    EXPECT_FALSE(dir.exists("no"));
}

}  // namespace
