// SPDX-License-Identifier: MIT
//
// stampel-text FONT SIZE TEXT [options]: prints the mask of TEXT as the
// camera's FreeType overlays would render it: a line with the mask's width
// and height, a legend line, then one row per line ('1' covered, '0'
// uncovered inside a glyph, '*' outside every glyph). Characters the font
// lacks are named on standard error.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "cli.h"
#include "font_file.h"
#include "text2bitmap.h"

namespace {

// parse_options receives this, with the program's name, the usage line and the help text.
const ToolInfo kInfo = {
    "stampel-text",
    "[OPTION]... FONT SIZE TEXT",
    "Prints how TEXT (UTF-8) renders in the TrueType font FONT at SIZE pixels, as the\n"
    "camera's FreeType mode renders its texts: a line with the mask's width and\n"
    "height, a legend line, then one line per row of the mask, where '1' is a\n"
    "covered pixel, '0' an uncovered pixel inside a glyph's box and '*' a pixel\n"
    "outside every glyph's box. Characters the font lacks are named on standard\n"
    "error: they show as the font's missing-glyph box. Put -- before a TEXT that\n"
    "starts with '-'.\n"
    "\n"
    "Options:\n"
    "      --outline N     border of SIZE * N / 64 pixels\n"
    "      --bold-h N      wider by SIZE * N / 64 pixels\n"
    "      --bold-v N      taller by SIZE * N / 64 pixels\n"
    "      --italic N      slant by N percent\n"
    "      --align W H     round the mask up to multiples of W and H (powers of\n"
    "                      two), the glyphs centred\n"
    "      --spacing N     pixels between glyphs (default 1)\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Exit status: 0 when the mask was printed (warnings included), 1 when the text\n"
    "cannot be rendered, 2 for a usage error.\n",
};

const char kLegend[] = "legend: 1 covered, 0 uncovered inside a glyph's box, * outside every glyph's box";

// Whole decimal number in [lo, hi]; false for anything else.
bool parse_int(const char* text, long lo, long hi, long* out) {
    // The empty string is rejected here because strtol would return 0 with *end == '\0' and pass
    // the checks below. A null pointer arrives when --align has no H word.
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    // errno is cleared so that an ERANGE seen below comes from this strtol call.
    errno = 0;
    long v = strtol(text, &end, 10);
    // "12x" fails on *end and an out-of-range value fails on errno, so only a whole number within
    // [lo, hi] reaches *out.
    if (*end != '\0' || errno != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// TEXT as code points, in the locale's encoding or, failing that, UTF-8.
bool decode(const char* text, std::vector<uint32_t>* codes) {
    // The locale chosen here stays set after decode returns. check_font's wcrtomb later converts
    // with it.
    setlocale(LC_ALL, "");
    // With a null destination, mbstowcs only counts the wide characters, without the terminator.
    size_t n = mbstowcs(nullptr, text, 0);
    if (n == static_cast<size_t>(-1)) {
        setlocale(LC_CTYPE, "C.UTF-8");
        n = mbstowcs(nullptr, text, 0);
        if (n == static_cast<size_t>(-1)) return false;
    }
    // The extra element holds the terminator that mbstowcs writes.
    std::vector<wchar_t> wide(n + 1);
    mbstowcs(wide.data(), text, n + 1);
    // Only the n decoded characters are copied, not the terminator.
    codes->assign(wide.begin(), wide.begin() + static_cast<long>(n));
    return true;
}

struct Options {
    FontAttribute font;
    uint16_t spacing = 1;
    // An align_w of 0 means --align was not given. run switches between aligned and plain masks on
    // this value.
    long align_w = 0;
    long align_h = 0;
};

// Values from 0x200 up lie outside the range of single-byte option letters, so getopt_long's
// return for a long option cannot collide with a short one.
enum LongOnly { kOutline = 0x200, kBoldH, kBoldV, kItalic, kAlign, kSpacing };

Options parse(int argc, char** argv, std::vector<uint32_t>* codes) {
    Options o;
    // Zeroing leaves every strength at 0 unless its option sets it.
    memset(&o.font, 0, sizeof o.font);
    static const option kLong[] = {
        {"outline", required_argument, nullptr, kOutline}, {"bold-h", required_argument, nullptr, kBoldH},
        {"bold-v", required_argument, nullptr, kBoldV},    {"italic", required_argument, nullptr, kItalic},
        {"align", required_argument, nullptr, kAlign},     {"spacing", required_argument, nullptr, kSpacing},
        {nullptr, 0, nullptr, 0},
    };
    const std::vector<std::string> operands =
        parse_options(kInfo, argc, argv, "", kLong, [&](int letter, const char* arg) {
            long v = 0;
            // The four strength options only pick a field here. They share the range check and
            // store after the switch.
            int32_t* field = nullptr;
            switch (letter) {
            case kOutline: field = &o.font.outline_strength; break;
            case kBoldH: field = &o.font.bold_horizontal; break;
            case kBoldV: field = &o.font.bold_vertical; break;
            case kItalic: field = &o.font.italic_percent; break;
            case kSpacing:
                if (!parse_int(arg, 0, 1000, &v)) return false;
                o.spacing = static_cast<uint16_t>(v);
                return true;
            case kAlign: {
                // --align takes two arguments: W, then H from the next word.
                const char* h = optind < argc ? argv[optind] : nullptr;
                if (!parse_int(arg, 1, 4096, &o.align_w) || !parse_int(h, 1, 4096, &o.align_h))
                    usage_error("--align wants two numbers from 1 to 4096, W and H");
                ++optind;
                return true;
            }
            default:
                return false;
            }
            // The strengths are accepted from -1000 to 1000. By the help text, --outline 8 at SIZE
            // 32 means a border of 32 * 8 / 64 = 4 pixels.
            if (!parse_int(arg, -1000, 1000, &v)) return false;
            *field = static_cast<int32_t>(v);
            return true;
        });
    if (operands.size() != 3) usage_error(operands.size() < 3 ? "FONT, SIZE and TEXT are needed" : "too many operands");
    // The path must leave room for the terminator, so the snprintf below never truncates.
    if (operands[0].size() >= sizeof o.font.font_path)
        usage_error("the font's path is longer than %zu characters", sizeof o.font.font_path - 1);
    snprintf(o.font.font_path, sizeof o.font.font_path, "%s", operands[0].c_str());
    long size = 0;
    if (!parse_int(operands[1].c_str(), 1, 1024, &size))
        usage_error("SIZE must be a number of pixels from 1 to 1024, not %s", operands[1].c_str());
    o.font.pixel_size = static_cast<uint32_t>(size);
    if (!decode(operands[2].c_str(), codes)) usage_error("TEXT is not valid UTF-8");
    return o;
}

// Checks that the font can be read, and names on standard error every
// character of `codes` that it has no glyph for. Returns false after a
// message when the font cannot be used.
bool check_font(const char* path, const std::vector<uint32_t>& codes) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (open_font_file(path, &library, &face) != 0) return false;
    std::vector<uint32_t> missing;
    for (uint32_t code : codes) {
        // FT_Get_Char_Index returns 0 when the font has no glyph for the code.
        if (FT_Get_Char_Index(face, code) != 0) continue;
        bool named = false;
        // The linear search names each missing character once. For example, "éxé" without é gives
        // one warning.
        for (uint32_t m : missing) named = named || m == code;
        if (!named) missing.push_back(code);
    }
    for (uint32_t code : missing) {
        char utf8[8] = "";
        mbstate_t state{};
        // If the current locale cannot encode the code, wcrtomb returns -1 and the warning shows
        // only the U+ number.
        const size_t n = wcrtomb(utf8, static_cast<wchar_t>(code), &state);
        if (n != static_cast<size_t>(-1) && n < sizeof utf8) utf8[n] = '\0';
        else utf8[0] = '\0';
        // %04X pads to at least four hex digits, for example U+00E9.
        report_warning("the font has no glyph for U+%04X%s%s%s: it shows as the font's missing-glyph box", code,
                       utf8[0] ? " ('" : "", utf8, utf8[0] ? "')" : "");
    }
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

int run(const Options& o, const std::vector<uint32_t>& codes) {
    if (text2bitmap_set_font_attribute(&o.font) != 0)
        return report_failure("cannot use font %s at %u pixels", o.font.font_path, o.font.pixel_size);
    // Masks keep the slant a conversion leaves on the face, so one
    // measuring conversion sets it.
    if (o.font.italic_percent != 0 && !codes.empty()) {
        // The conversion runs only for its effect on the face, and its output is not used.
        BitmapInfo info;
        text2bitmap_convert_character(static_cast<int32_t>(codes[0]), nullptr, o.font.pixel_size * 4,
                                      0, 0, &info);
    }
    StringMask mask;
    // Zeroing leaves mask.data null, so the free on the failure path below is valid even if
    // nothing was allocated.
    memset(&mask, 0, sizeof mask);
    mask.spacing = o.spacing;
    int32_t count = static_cast<int32_t>(codes.size());
    // align_w is positive only after --align, which also sets align_h.
    int rc = o.align_w > 0 ? get_wstr_mask_aligned(codes.data(), count, &mask,
                                                   static_cast<int32_t>(o.align_w),
                                                   static_cast<int32_t>(o.align_h))
                           : get_wstr_mask(codes.data(), count, &mask);
    if (rc != 0) {
        free(mask.data);
        return report_failure("cannot render the text%s", o.align_w > 0 ? ": alignments must be powers of two" : "");
    }
    printf("%u x %u\n%s\n", mask.width, mask.height, kLegend);
    for (unsigned r = 0; r < mask.height; ++r) {
        // Mask rows are not nul-terminated. %.*s prints exactly width bytes from row r's offset r
        // * width.
        printf("%.*s\n", static_cast<int>(mask.width), mask.data + static_cast<size_t>(r) * mask.width);
    }
    free(mask.data);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint32_t> codes;
    const Options o = parse(argc, argv, &codes);
    // The font is checked before the library starts, so a missing font ends the program with no
    // init/deinit pair.
    if (!check_font(o.font.font_path, codes)) return kExitFailure;
    if (text2bitmap_lib_init(nullptr) != 0) return report_failure("cannot start the text-to-bitmap library");
    int rc = run(o, codes);
    // Deinit runs whatever run returned.
    text2bitmap_lib_deinit();
    return rc;
}
