// SPDX-License-Identifier: MIT
//
// Feeds font attributes, a caller's block and character codes to the
// text-to-bitmap library, with a real font. Besides the sanitizers' reports,
// it stops on any broken promise of the library:
// - attributes within bounds are accepted, others refused with the
//   attributes in force left as they were;
// - a conversion writes nothing outside the caller's block;
// - a glyph served from the cache gives the return value, info and bytes
//   of a fresh rendering, and so does a mask;
// - measuring with a null buffer reports what drawing reports;
// - in monochrome mode only the foreground value is written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text2bitmap.h"
#include "text2bitmap_fuzz_input.h"
#include "text2bitmap_internal.h"

namespace {

constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;
constexpr uint8_t kFill = 0x5C;
constexpr size_t kMaxComparedMask = size_t{1} << 20;

PixelValues g_pixels;

void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "broken promise: %s\n", what);
    abort();
}

void start(uint8_t background) {
    g_pixels = PixelValues{background, static_cast<uint8_t>(background ^ 0xFF),
                           static_cast<uint8_t>(background / 2 + 1), 0};
    check(text2bitmap_lib_init(&g_pixels) == 0, "the library starts");
}

// A caller's block with guard bands on both sides.
struct Block {
    std::vector<uint8_t> bytes;
    explicit Block(size_t size) : bytes(size + 2 * kGuard, kGuardByte) { memset(data(), kFill, size); }
    uint8_t* data() { return bytes.data() + kGuard; }
    bool guards_intact() const {
        for (size_t i = 0; i < kGuard; ++i) {
            if (bytes[i] != kGuardByte || bytes[bytes.size() - 1 - i] != kGuardByte) return false;
        }
        return true;
    }
};

struct Drawing {
    std::vector<int> results;
    std::vector<BitmapInfo> infos;
    Block block;
    explicit Drawing(size_t size) : block(size) {}
};

// Converts the codes one after another, the pen advancing as the daemon's does.
Drawing draw(const TextFuzzInput& in) {
    const int32_t pitch = in.pitch();
    const uint32_t rows = in.rows();
    Drawing d(pitch > 0 ? static_cast<size_t>(pitch) * rows : 0);
    int32_t pen = in.x_offset;
    for (uint32_t code : in.codes) {
        BitmapInfo info = {-7, -7};
        int rc = text2bitmap_convert_character(static_cast<int32_t>(code), d.block.data(), rows, pitch, pen, &info);
        BitmapInfo measured = {-7, -7};
        int measured_rc = text2bitmap_convert_character(static_cast<int32_t>(code), nullptr, rows, pitch, pen, &measured);
        check(measured_rc == rc, "measuring returns what drawing returns");
        check(measured.width == info.width && measured.height == info.height, "measuring reports what drawing reports");
        d.results.push_back(rc);
        d.infos.push_back(info);
        if (rc == 0) pen += info.width;
    }
    check(d.block.guards_intact(), "nothing is written outside the block");
    return d;
}

// A mask the library made (data null when refused), released at the end.
struct Mask {
    int rc = -1;
    StringMask m;
    Mask() { memset(&m, 0, sizeof m); }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    ~Mask() { free(m.data); }

    size_t cells() const { return static_cast<size_t>(m.width) * m.height; }

    bool operator==(const Mask& o) const {
        if (rc != o.rc || m.width != o.m.width || m.height != o.m.height) return false;
        return rc != 0 || memcmp(m.data, o.m.data, static_cast<size_t>(m.width) * m.height + 1) == 0;
    }
};

void make_mask(const TextFuzzInput& in, Mask* out) {
    StringMask& m = out->m;
    m.spacing = in.spacing();
    const int32_t count = static_cast<int32_t>(in.codes.size());
    out->rc = in.flags & TextFuzzInput::kAlignedMask
                  ? get_wstr_mask_aligned(in.codes.data(), count, &m, in.width_align(), in.height_align())
                  : get_wstr_mask(in.codes.data(), count, &m);
    if (out->rc == 0) {
        check(m.data != nullptr && strlen(m.data) == static_cast<size_t>(m.width) * m.height, "a mask is whole");
    } else {
        check(m.data == nullptr, "a refused mask allocates nothing");
    }
}

bool within_bounds(int64_t pixel_size, int32_t strength) {
    int64_t s = strength < 0 ? -static_cast<int64_t>(strength) : strength;
    return pixel_size * s <= pixel_size * 64;
}

}  // namespace

// Outlined glyphs allocate and free a few blocks each: with AddressSanitizer's
// default quarantine of 256 MiB every one of them lands on fresh pages, which
// made the page faults the largest cost. A smaller quarantine (still many
// runs deep) and memory kept rather than returned to the system keep the
// target at thousands of runs a second.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (FILE* f = fopen(kSans, "rb")) {
        fclose(f);
    } else {
        fprintf(stderr, "%s is missing: install Debian's fonts-dejavu-core package\n", kSans);
        abort();
    }
    start(0x1E);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TextFuzzInput in = TextFuzzInput::decode(data, size);
    if (in.flags & TextFuzzInput::kRestart) {
        text2bitmap_lib_deinit();
        check(glyph_cache_count() == 0 && glyph_cache_bytes() == 0, "stopping the library empties the cache");
        start(in.pixel_seed);
    }

    FontAttribute before;
    memset(&before, 0, sizeof before);
    const bool had_font = g_text2bitmap.font_set == 1;
    if (had_font) text2bitmap_get_font_attribute(&before);

    FontAttribute attr;
    memset(&attr, 0, sizeof attr);
    snprintf(attr.font_path, sizeof attr.font_path, "%s", in.flags & TextFuzzInput::kOtherFont ? kMono : kSans);
    attr.pixel_size = in.pixel_size();
    attr.outline_strength = in.outline();
    attr.bold_vertical = in.bold_vertical();
    attr.bold_horizontal = in.bold_horizontal();
    attr.italic_percent = in.italic;
    attr.monochrome = in.flags & TextFuzzInput::kMonochrome ? 1 : 0;
    const bool allowed = within_bounds(attr.pixel_size, attr.outline_strength) &&
                         within_bounds(attr.pixel_size, attr.bold_vertical) &&
                         within_bounds(attr.pixel_size, attr.bold_horizontal);
    const int set = text2bitmap_set_font_attribute(&attr);
    check(set == (allowed ? 0 : -1), "attributes within bounds are accepted, others refused");
    if (!allowed) {
        check((g_text2bitmap.font_set == 1) == had_font, "a refusal leaves the font as it was");
        if (had_font) {
            FontAttribute after;
            text2bitmap_get_font_attribute(&after);
            check(memcmp(&after, &before, sizeof after) == 0, "a refusal leaves the attributes as they were");
        }
    }
    if (g_text2bitmap.face == nullptr) return 0;
    const bool monochrome = g_text2bitmap.font.monochrome != 0;

    const Drawing cached = draw(in);
    glyph_cache_enable(false);
    const Drawing fresh = draw(in);
    glyph_cache_enable(true);
    check(cached.results == fresh.results, "cached and fresh conversions return alike");
    for (size_t i = 0; i < cached.infos.size(); ++i) {
        check(cached.infos[i].width == fresh.infos[i].width && cached.infos[i].height == fresh.infos[i].height,
              "cached and fresh conversions report alike");
    }
    check(cached.block.bytes == fresh.block.bytes, "cached and fresh conversions write the same bytes");
    if (monochrome) {
        for (size_t i = kGuard; i + kGuard < cached.block.bytes.size(); ++i) {
            const uint8_t v = cached.block.bytes[i];
            check(v == kFill || v == g_pixels.foreground, "monochrome writes the foreground only");
        }
    }

    // A mask of millions of cells repeats the glyphs of a small one at a
    // wider spacing: the fresh rebuild is kept to masks up to kMaxComparedMask
    // cells, where it costs little, so that the large ones (twice the time
    // in page faults and fills) do not slow the whole target down.
    Mask cached_mask, fresh_mask;
    make_mask(in, &cached_mask);
    if (cached_mask.rc != 0 || cached_mask.cells() <= kMaxComparedMask) {
        glyph_cache_enable(false);
        make_mask(in, &fresh_mask);
        glyph_cache_enable(true);
        check(cached_mask == fresh_mask, "cached and fresh masks are alike");
    }
    check(glyph_cache_bytes() <= kGlyphCacheBytes && glyph_cache_count() <= kMaxCachedGlyphs,
          "the cache keeps to its bound");
    return 0;
}
