// stampel-text FONT SIZE TEXT [options]: prints the mask of TEXT as the
// camera's FreeType overlays would render it, one row per line ('1' covered,
// '0' uncovered inside a glyph, '*' outside every glyph), after a line with
// the mask's width and height.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "text2bitmap.h"

namespace {

void usage() {
    fprintf(stderr,
            "usage: stampel-text FONT SIZE TEXT [--outline N] [--bold-h N] [--bold-v N]\n"
            "                    [--italic N] [--align W H] [--spacing N]\n"
            "  FONT     TrueType font file\n"
            "  SIZE     glyph size in pixels\n"
            "  TEXT     UTF-8 text\n"
            "  --outline N   border of SIZE * N / 64 pixels\n"
            "  --bold-h N    wider by SIZE * N / 64 pixels\n"
            "  --bold-v N    taller by SIZE * N / 64 pixels\n"
            "  --italic N    slant by N percent\n"
            "  --align W H   round the mask up to multiples of W and H (powers of two), glyphs centred\n"
            "  --spacing N   pixels between glyphs (default 1)\n");
}

// Whole decimal number in [lo, hi]; false for anything else.
bool parse_int(const char* text, long lo, long hi, long* out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// TEXT as code points, in the locale's encoding or, failing that, UTF-8.
bool decode(const char* text, std::vector<uint32_t>* codes) {
    setlocale(LC_ALL, "");
    size_t n = mbstowcs(nullptr, text, 0);
    if (n == static_cast<size_t>(-1)) {
        setlocale(LC_CTYPE, "C.UTF-8");
        n = mbstowcs(nullptr, text, 0);
        if (n == static_cast<size_t>(-1)) return false;
    }
    std::vector<wchar_t> wide(n + 1);
    mbstowcs(wide.data(), text, n + 1);
    codes->assign(wide.begin(), wide.begin() + static_cast<long>(n));
    return true;
}

struct Options {
    FontAttribute font;
    uint16_t spacing = 1;
    long align_w = 0;
    long align_h = 0;
};

bool parse(int argc, char** argv, Options* o) {
    if (argc < 4) return false;
    memset(&o->font, 0, sizeof o->font);
    if (strlen(argv[1]) >= sizeof o->font.font_path) {
        fprintf(stderr, "stampel-text: font path longer than %zu characters\n",
                sizeof o->font.font_path - 1);
        return false;
    }
    snprintf(o->font.font_path, sizeof o->font.font_path, "%s", argv[1]);
    long v = 0;
    if (!parse_int(argv[2], 1, 1024, &v)) return false;
    o->font.pixel_size = static_cast<uint32_t>(v);
    for (int i = 4; i < argc; ++i) {
        const char* opt = argv[i];
        const char* arg = i + 1 < argc ? argv[i + 1] : nullptr;
        int32_t* field = nullptr;
        if (strcmp(opt, "--outline") == 0) field = &o->font.outline_strength;
        else if (strcmp(opt, "--bold-h") == 0) field = &o->font.bold_horizontal;
        else if (strcmp(opt, "--bold-v") == 0) field = &o->font.bold_vertical;
        else if (strcmp(opt, "--italic") == 0) field = &o->font.italic_percent;
        if (field != nullptr) {
            if (!parse_int(arg, -1000, 1000, &v)) return false;
            *field = static_cast<int32_t>(v);
            ++i;
        } else if (strcmp(opt, "--spacing") == 0) {
            if (!parse_int(arg, 0, 1000, &v)) return false;
            o->spacing = static_cast<uint16_t>(v);
            ++i;
        } else if (strcmp(opt, "--align") == 0) {
            const char* h = i + 2 < argc ? argv[i + 2] : nullptr;
            if (!parse_int(arg, 1, 4096, &o->align_w) || !parse_int(h, 1, 4096, &o->align_h)) return false;
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

int run(const Options& o, const std::vector<uint32_t>& codes) {
    if (text2bitmap_set_font_attribute(&o.font) != 0) {
        fprintf(stderr, "stampel-text: cannot use font %s at %u pixels\n", o.font.font_path,
                o.font.pixel_size);
        return 1;
    }
    // Masks keep the slant a conversion leaves on the face, so one
    // measuring conversion sets it.
    if (o.font.italic_percent != 0 && !codes.empty()) {
        BitmapInfo info;
        text2bitmap_convert_character(static_cast<int32_t>(codes[0]), nullptr, o.font.pixel_size * 4,
                                      0, 0, &info);
    }
    StringMask mask;
    memset(&mask, 0, sizeof mask);
    mask.spacing = o.spacing;
    int32_t count = static_cast<int32_t>(codes.size());
    int rc = o.align_w > 0 ? get_wstr_mask_aligned(codes.data(), count, &mask,
                                                   static_cast<int32_t>(o.align_w),
                                                   static_cast<int32_t>(o.align_h))
                           : get_wstr_mask(codes.data(), count, &mask);
    if (rc != 0) {
        free(mask.data);
        fprintf(stderr, "stampel-text: the text cannot be rendered%s\n",
                o.align_w > 0 ? " (alignments must be powers of two)" : "");
        return 1;
    }
    printf("%u x %u\n", mask.width, mask.height);
    for (unsigned r = 0; r < mask.height; ++r) {
        printf("%.*s\n", static_cast<int>(mask.width), mask.data + static_cast<size_t>(r) * mask.width);
    }
    free(mask.data);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) {
        usage();
        return 2;
    }
    std::vector<uint32_t> codes;
    if (!decode(argv[3], &codes)) {
        fprintf(stderr, "stampel-text: TEXT is not valid UTF-8\n");
        return 2;
    }
    if (text2bitmap_lib_init(nullptr) != 0) return 1;
    int rc = run(o, codes);
    text2bitmap_lib_deinit();
    return rc;
}
