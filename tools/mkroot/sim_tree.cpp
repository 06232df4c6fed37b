// SPDX-License-Identifier: MIT
#include "sim_tree.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bmp_writer.h"
#include "cli.h"
#include "glyph_set_writer.h"
#include "icons.h"
#include "text_mask.h"

// A condensed face first: at 1080p the FreeType mode's boxes are sized for
// narrow digits, and DejaVu Sans would cut the camera id and run the date
// into the time.
const char* const kDefaultFonts[kDefaultFontCount] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};

namespace {

// 2026-12-13 20:00:00 UTC: the time the boot loader's display showed last.
const char kLastSecs[] = "1797192000";

// One file of the tree, ready to be written: raw bytes, or a picture.
struct PlannedFile {
    // Relative to the root; write_planned adds the root and a '/'.
    std::string rel;  // path inside the root, no leading '/'
    std::vector<uint8_t> bytes;
    // Picks which of the two payloads write_planned uses: raw bytes, or the picture written as an
    // 8-bit BMP.
    bool is_picture = false;
    Picture picture;
};

using Plan = std::vector<PlannedFile>;

// Copies the text's characters with no terminator added.
void add_text(Plan* plan, const std::string& rel, const std::string& text) {
    PlannedFile f;
    f.rel = rel;
    f.bytes.assign(text.begin(), text.end());
    plan->push_back(std::move(f));
}

// Device-tree properties hold their text with its terminating NUL.
void add_property(Plan* plan, const char* name, const char* value) {
    // With the NUL the file for "8" holds two bytes.
    std::string text(value);
    text.push_back('\0');
    add_text(plan, std::string("proc/device-tree/") + name, text);
}

void add_picture(Plan* plan, const std::string& rel, Picture picture) {
    PlannedFile f;
    f.rel = rel;
    f.is_picture = true;
    f.picture = std::move(picture);
    plan->push_back(std::move(f));
}

// Reads the whole file in binary mode into `bytes`; returns -1 after a message when it cannot be
// opened.
int read_file(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return report_failure("cannot read %s: %s", path.c_str(), strerror(errno)), -1;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return 0;
}

void plan_camera_files(Plan* plan) {
    // The buffer size and two encoding streams, one at 1920x1080 and one at 1280x720, in the line
    // format the header comments describe.
    const char* driver =
        "# Simulated video driver: overlay buffer size and the encoded streams\n"
        "# (stream ID STATE WIDTH HEIGHT; state 2 is encoding).\n"
        "buffer_size 2113536\n"
        "stream 1 2 1920 1080\n"
        "stream 0 2 1280 720\n";
    add_text(plan, "dev/iav", driver);
    // A fixed time value, so every tree built gives the simulator the same last display time.
    add_property(plan, "fastosd_last_secs", kLastSecs);
    add_property(plan, "kx_time_zone", "8");
    add_property(plan, "kx_camera_bat_index", "3");
    add_property(plan, "kx_camraidstr", "CAM01");
    add_property(plan, "kx_camraid_on_osd", "1");
    add_property(plan, "kx_boot_mode", "0");
    // Its presence tells the daemon it still runs from the boot-time file system.
    add_text(plan, "etc/inittab", "::sysinit:/etc/init.d/rcS\n::respawn:/sbin/getty -L ttyS0 115200 vt100\n");
    add_text(plan, "sys/class/gpio/gpio52/value", "0");
    add_text(plan, "sys/class/gpio/gpio53/value", "0");
    // 2400 reads as 71 degrees Fahrenheit, 21 Celsius.
    add_text(plan, "sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw", "2400\n");
}

// Plans one resolution's pictures in a folder named by its stream size, such as
// osd_res_8bit_1920_1080. The glyph scale comes from that resolution's glyph set, so the icons
// line up with its digits.
int plan_resolution_pictures(Plan* plan, const std::string& res_root, const ResolutionArt& art,
                             const std::string& font_path, const FontFace& font) {
    GlyphScale scale{};
    if (glyph_set_scale(font_path.c_str(), art.res_index, &scale) != 0) return -1;
    char name[64];
    snprintf(name, sizeof name, "osd_res_8bit_%d_%d", art.stream_width, art.stream_height);
    const std::string dir = res_root + "/" + name;

    Picture logo;
    if (draw_logo(art, font, &logo) != 0) return -1;
    add_picture(plan, dir + "/osdlogo-8bit.bmp", std::move(logo));
    // Six battery pictures, ba00 to ba05, one for each level.
    for (int level = 0; level <= 5; ++level) {
        snprintf(name, sizeof name, "/battery/ba%02d-8bit.bmp", level);
        add_picture(plan, dir + name, draw_battery(art, scale, level));
    }
    // Thirty moon pictures, moon00 to moon29.
    for (int number = 0; number <= 29; ++number) {
        snprintf(name, sizeof name, "/moon/moon%02d-8bit.bmp", number);
        add_picture(plan, dir + name, draw_moon(art, scale, number));
    }
    // 02 follows the Fahrenheit reading, 01 the Celsius one.
    const struct {
        const char* file;
        char letter;
    } units[] = {{"/temp_hum/02-8bit.bmp", 'F'}, {"/temp_hum/01-8bit.bmp", 'C'}};
    for (const auto& unit : units) {
        Picture icon;
        if (draw_unit_icon(art, scale, font, unit.letter, &icon) != 0) return -1;
        add_picture(plan, dir + unit.file, std::move(icon));
    }
    return 0;
}

// Everything the tree holds, drawn and rendered in memory: a font that
// cannot be used fails here, before anything is created.
int plan_tree(const std::string& font_path, Plan* plan) {
    // One font face serves the logo and the unit icons of all four resolutions; the glyph sets are
    // rendered from the path itself.
    FontFace font;
    if (open_font_face(font_path.c_str(), &font) != 0) return -1;
    plan_camera_files(plan);
    const std::string res_root = "etc/init.d/Qirel_Res";
    for (const ResolutionArt& art : kResolutionArt) {
        if (plan_resolution_pictures(plan, res_root, art, font_path, font) != 0) return -1;
    }
    // Each resolution's glyph set becomes two files in ttf, an index and a memory, named by the
    // number glyph_file_number gives that resolution.
    for (int res_index = 0; res_index < kFontResourceCount; ++res_index) {
        GlyphSetImage set;
        if (render_glyph_set(font_path.c_str(), res_index, &set) != 0) return -1;
        const std::string base = res_root + "/ttf/" + std::to_string(glyph_file_number(res_index));
        PlannedFile index, memory;
        index.rel = base + "_f_i.bin";
        index.bytes = std::move(set.index);
        memory.rel = base + "_f_m.bin";
        memory.bytes = std::move(set.memory);
        plan->push_back(std::move(index));
        plan->push_back(std::move(memory));
    }
    PlannedFile copy;
    copy.rel = res_root + "/ttf/vector.ttf";
    // The font file itself is copied unchanged as vector.ttf.
    if (read_file(font_path, &copy.bytes) != 0) return -1;
    plan->push_back(std::move(copy));
    return 0;
}

// The path always holds a '/', because root and rel are joined with one, so the folder part is
// always found; the parent folders are made before each file.
int write_planned(const std::string& root, const PlannedFile& f) {
    const std::string path = root + "/" + f.rel;
    if (make_directories(path.substr(0, path.rfind('/'))) != 0) return -1;
    if (!f.is_picture) return write_file_bytes(path, f.bytes);
    const Picture& p = f.picture;
    return write_bmp8(path.c_str(), p.width, p.height, p.palette.bgra, p.rows.data());
}

}  // namespace

// A missing folder returns kRootMissing without a message; any other failure to open it prints the
// reason and returns kRootUnusable.
int root_state(const std::string& root) {
    struct CloseDir {
        void operator()(DIR* d) const { closedir(d); }
    };
    std::unique_ptr<DIR, CloseDir> dir(opendir(root.c_str()));
    if (!dir) {
        if (errno == ENOENT) return kRootMissing;
        report_failure("cannot use %s as the root: %s", root.c_str(), strerror(errno));
        return kRootUnusable;
    }
    // Any entry other than "." and ".." makes the folder non-empty.
    while (const dirent* e = readdir(dir.get())) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) return kRootNotEmpty;
    }
    return kRootEmpty;
}

// Everything is planned in memory first, so a bad font fails before ROOT is made. Files are then
// written in plan order, and a failing write returns at once, leaving the files written before it
// in place.
int build_sim_root(const std::string& root, const std::string& font_path) {
    Plan plan;
    if (plan_tree(font_path, &plan) != 0) return -1;
    if (make_output_folder(root) != 0) return -1;
    for (const PlannedFile& f : plan) {
        if (write_planned(root, f) != 0) return -1;
    }
    return 0;
}
