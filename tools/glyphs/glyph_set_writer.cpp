// SPDX-License-Identifier: MIT

#include "glyph_set_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "cli.h"
#include "font_file.h"
#include "overlay/fastosd/glyph_sets.h"

const char kGlyphSetCharacters[] =
    "0123456789"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    " -/:.";

static_assert(sizeof kGlyphSetCharacters - 1 == kGlyphIndexSearched,
              "a set holds exactly the searched entries");

namespace {

// The pixel value the composition fills text areas with, which the text
// colour table shows as see-through: a glyph byte must never take it.
constexpr uint8_t kBackgroundValue = 30;

// Ink extents of the ten digits in font units.
struct DigitMetrics {
    long top = 0;     // highest ink above the baseline
    long width = 0;   // widest ink
};

int measure_digits(FT_Face face, DigitMetrics* m) {
    for (char c = '0'; c <= '9'; ++c) {
        FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) {
            report_failure("cannot render the glyph sets: the font has no digit %c", c);
            return -1;
        }
        m->top = std::max(m->top, static_cast<long>(face->glyph->metrics.horiBearingY));
        m->width = std::max(m->width, static_cast<long>(face->glyph->metrics.width));
    }
    if (m->top <= 0 || m->width <= 0) {
        report_failure("cannot render the glyph sets: the font's digits have no ink");
        return -1;
    }
    return 0;
}

// Renders `code` at `em_x` x `em_y` pixels per em into the glyph slot.
int render_at(FT_Face face, FT_UInt index, double em_x, double em_y) {
    FT_F26Dot6 w = static_cast<FT_F26Dot6>(std::lround(em_x * 64.0));
    FT_F26Dot6 h = static_cast<FT_F26Dot6>(std::lround(em_y * 64.0));
    if (FT_Set_Char_Size(face, std::max<FT_F26Dot6>(w, 64), std::max<FT_F26Dot6>(h, 64), 72, 72) != 0)
        return -1;
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0) return -1;
    return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 ? 0 : -1;
}

// Draws one glyph: `stored_width` x `cell.height` bytes, the ink centred in the
// first `advance` columns, since the composition copies only those.
int draw_glyph(FT_Face face, char code, uint32_t stored_width, uint32_t advance, GlyphCell cell,
               double em_x, double em_y, uint32_t baseline, std::vector<uint8_t>* pixels) {
    pixels->assign(static_cast<size_t>(stored_width) * cell.height, 0);
    FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(code));
    if (index == 0) {
        report_failure("cannot render the glyph sets: the font has no character '%c'", code);
        return -1;
    }
    // One column stays free between neighbours; wide letters are narrowed
    // until their ink fits the columns they are given.
    const int room = std::max(1, static_cast<int>(advance) - (advance >= 8 ? 2 : 1));
    double x_scale = em_x;
    for (int attempt = 0;; ++attempt) {
        if (render_at(face, index, x_scale, em_y) != 0) {
            report_failure("cannot render the glyph sets: FreeType cannot render '%c'", code);
            return -1;
        }
        int ink = static_cast<int>(face->glyph->bitmap.width);
        if (ink <= room || attempt == 12) break;
        x_scale *= std::max(0.5, (room - 0.25) / ink);
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int ink_width = static_cast<int>(bm.width);
    const int left = (static_cast<int>(advance) - ink_width) / 2;
    const int top = static_cast<int>(baseline) - face->glyph->bitmap_top;
    for (unsigned int r = 0; r < bm.rows; ++r) {
        const int y = top + static_cast<int>(r);
        if (y < 0 || y >= static_cast<int>(cell.height)) continue;
        const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
        for (int c = 0; c < ink_width; ++c) {
            const int x = left + c;
            if (x < 0 || x >= static_cast<int>(advance)) continue;
            uint8_t v = src[c];
            if (v == kBackgroundValue) v = kBackgroundValue + 1;
            (*pixels)[static_cast<size_t>(y) * stored_width + static_cast<size_t>(x)] = v;
        }
    }
    return 0;
}

}  // namespace

int write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "wb"), &fclose);
    if (!file) {
        report_failure("cannot create %s: %s", path.c_str(), strerror(errno));
        return -1;
    }
    errno = 0;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    if (fclose(file.release()) != 0) ok = false;
    if (!ok) {
        report_failure("cannot write %s: %s", path.c_str(), errno != 0 ? strerror(errno) : "short write");
        return -1;
    }
    return 0;
}

int make_directories(const std::string& dir) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            report_failure("cannot create folder %s: %s", partial.c_str(), strerror(errno));
            return -1;
        }
    }
    return 0;
}

GlyphCell glyph_cell(int res_index) {
    if (res_index == 1 || res_index == 2) return GlyphCell{12, 24};
    return GlyphCell{16, 48};
}

namespace {

struct FaceHolder {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FaceHolder() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    int open(const char* font_path) {
        return open_font_file(font_path, &library, &face);
    }
};

int compute_scale(FT_Face face, int res_index, GlyphScale* scale) {
    DigitMetrics digits;
    if (measure_digits(face, &digits) != 0) return -1;
    const GlyphCell cell = glyph_cell(res_index);
    // Baseline at three quarters of the cell; digits about 60 % of its height,
    // which leaves room for ascenders above and descenders below. Digits keep
    // a column free on each side, so large cells get a condensed face.
    const double units = face->units_per_EM;
    const double digit_height = std::floor(cell.height * 0.6);
    scale->baseline = cell.height * 3 / 4;
    scale->digit_top = scale->baseline - static_cast<uint32_t>(digit_height);
    scale->em_y = digit_height * units / digits.top;
    scale->em_x = std::min(scale->em_y, (cell.width - 2) * units / digits.width);
    return 0;
}

}  // namespace

int glyph_set_scale(const char* font_path, int res_index, GlyphScale* scale) {
    FaceHolder ft;
    if (ft.open(font_path) != 0) return -1;
    return compute_scale(ft.face, res_index, scale);
}

int render_glyph_set(const char* font_path, int res_index, GlyphSetImage* set) {
    FaceHolder ft;
    if (ft.open(font_path) != 0) return -1;
    GlyphScale scale;
    if (compute_scale(ft.face, res_index, &scale) != 0) return -1;
    const GlyphCell cell = glyph_cell(res_index);
    const double em_x = scale.em_x;
    const double em_y = scale.em_y;
    const uint32_t baseline = scale.baseline;

    set->index.clear();
    set->memory.clear();
    std::vector<uint8_t> pixels;
    for (const char* p = kGlyphSetCharacters; *p; ++p) {
        const uint8_t code = static_cast<uint8_t>(*p);
        // The first entry is the cell; every other glyph is stored exactly as
        // wide as the columns the composition copies for it.
        uint32_t advance = glyph_advance(res_index, code, cell.width, cell.width);
        uint32_t stored = code == '0' ? cell.width : advance;
        if (draw_glyph(ft.face, *p, stored, advance, cell, em_x, em_y, baseline, &pixels) != 0)
            return -1;
        append_glyph(set, code, stored, cell.height, pixels.data());
    }
    return 0;
}

int write_glyph_sets(const char* font_path, const char* out_dir) {
    // Every set is rendered before anything is created, so that a font that
    // cannot be used leaves no folder behind.
    GlyphSetImage sets[kFontResourceCount];
    for (int res_index = 0; res_index < kFontResourceCount; ++res_index) {
        if (render_glyph_set(font_path, res_index, &sets[res_index]) != 0) return -1;
    }
    if (make_output_folder(out_dir) != 0) return -1;
    for (int res_index = 0; res_index < kFontResourceCount; ++res_index) {
        const int number = glyph_file_number(res_index);
        const std::string base = std::string(out_dir) + "/" + std::to_string(number);
        if (write_file_bytes(base + "_f_i.bin", sets[res_index].index) != 0) return -1;
        if (write_file_bytes(base + "_f_m.bin", sets[res_index].memory) != 0) return -1;
    }
    return 0;
}
