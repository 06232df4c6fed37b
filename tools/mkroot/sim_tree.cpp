#include "sim_tree.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "bmp_writer.h"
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

int write_text(const std::string& root, const std::string& rel, const std::string& text) {
    const std::string path = root + "/" + rel;
    const size_t slash = path.rfind('/');
    if (make_directories(path.substr(0, slash)) != 0) return -1;
    return write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Device-tree properties hold their text with its terminating NUL.
int write_property(const std::string& root, const char* name, const char* value) {
    std::string text(value);
    text.push_back('\0');
    return write_text(root, std::string("proc/device-tree/") + name, text);
}

int write_picture(const std::string& path, const Picture& p) {
    const size_t slash = path.rfind('/');
    if (make_directories(path.substr(0, slash)) != 0) return -1;
    if (write_bmp8(path.c_str(), p.width, p.height, p.palette.bgra, p.rows.data()) != 0) {
        fprintf(stderr, "Cannot write picture %s\n", path.c_str());
        return -1;
    }
    return 0;
}

int copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        fprintf(stderr, "Cannot read %s\n", from.c_str());
        return -1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return write_file_bytes(to, bytes);
}

int write_camera_files(const std::string& root) {
    const char* driver =
        "# Simulated video driver: overlay buffer size and the encoded streams\n"
        "# (stream ID STATE WIDTH HEIGHT; state 2 is encoding).\n"
        "buffer_size 2113536\n"
        "stream 1 2 1920 1080\n"
        "stream 0 2 1280 720\n";
    if (write_text(root, "dev/iav", driver) != 0) return -1;
    if (write_property(root, "fastosd_last_secs", kLastSecs) != 0) return -1;
    if (write_property(root, "kx_time_zone", "8") != 0) return -1;
    if (write_property(root, "kx_camera_bat_index", "3") != 0) return -1;
    if (write_property(root, "kx_camraidstr", "CAM01") != 0) return -1;
    if (write_property(root, "kx_camraid_on_osd", "1") != 0) return -1;
    if (write_property(root, "kx_boot_mode", "0") != 0) return -1;
    // Its presence tells the daemon it still runs from the boot-time file system.
    if (write_text(root, "etc/inittab", "::sysinit:/etc/init.d/rcS\n::respawn:/sbin/getty -L ttyS0 115200 vt100\n") != 0)
        return -1;
    if (write_text(root, "sys/class/gpio/gpio52/value", "0") != 0) return -1;
    if (write_text(root, "sys/class/gpio/gpio53/value", "0") != 0) return -1;
    // 2400 reads as 71 degrees Fahrenheit, 21 Celsius.
    return write_text(root, "sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw", "2400\n");
}

int write_resolution_pictures(const std::string& res_root, const ResolutionArt& art, const std::string& font_path,
                              const FontFace& font) {
    GlyphScale scale{};
    if (glyph_set_scale(font_path.c_str(), art.res_index, &scale) != 0) return -1;
    char name[64];
    snprintf(name, sizeof name, "osd_res_8bit_%d_%d", art.stream_width, art.stream_height);
    const std::string dir = res_root + "/" + name;

    Picture logo;
    if (draw_logo(art, font, &logo) != 0 || write_picture(dir + "/osdlogo-8bit.bmp", logo) != 0) return -1;
    for (int level = 0; level <= 5; ++level) {
        snprintf(name, sizeof name, "/battery/ba%02d-8bit.bmp", level);
        if (write_picture(dir + name, draw_battery(art, scale, level)) != 0) return -1;
    }
    for (int number = 0; number <= 29; ++number) {
        snprintf(name, sizeof name, "/moon/moon%02d-8bit.bmp", number);
        if (write_picture(dir + name, draw_moon(art, scale, number)) != 0) return -1;
    }
    // 02 follows the Fahrenheit reading, 01 the Celsius one.
    const struct {
        const char* file;
        char letter;
    } units[] = {{"/temp_hum/02-8bit.bmp", 'F'}, {"/temp_hum/01-8bit.bmp", 'C'}};
    for (const auto& unit : units) {
        Picture icon;
        if (draw_unit_icon(art, scale, font, unit.letter, &icon) != 0 || write_picture(dir + unit.file, icon) != 0)
            return -1;
    }
    return 0;
}

}  // namespace

int build_sim_root(const std::string& root, const std::string& font_path) {
    FontFace font;
    if (open_font_face(font_path.c_str(), &font) != 0) return -1;
    if (write_camera_files(root) != 0) return -1;
    const std::string res_root = root + "/etc/init.d/Qirel_Res";
    for (const ResolutionArt& art : kResolutionArt) {
        if (write_resolution_pictures(res_root, art, font_path, font) != 0) return -1;
    }
    if (write_glyph_sets(font_path.c_str(), (res_root + "/ttf").c_str()) != 0) return -1;
    return copy_file(font_path, res_root + "/ttf/vector.ttf");
}
