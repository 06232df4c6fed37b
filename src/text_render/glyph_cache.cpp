// SPDX-License-Identifier: MIT
//
// Rendered glyphs kept for the face in use, so that a character converted
// again (the digits of a clock, every second) costs no call into FreeType
// and no allocation. Glyphs are found through a fixed open-addressing table
// and leave, least recently used first, when the byte or glyph bound is
// reached; closing the face or the library empties the cache.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "text2bitmap_internal.h"

static_assert((kGlyphCacheSlots & (kGlyphCacheSlots - 1)) == 0, "the slot count is a power of two");
static_assert(kGlyphCacheSlots >= 2 * kMaxCachedGlyphs, "the table stays at most half full");

namespace {

struct GlyphCache {
    bool enabled = true;
    CachedGlyph* slots[kGlyphCacheSlots] = {};
    CachedGlyph* newest = nullptr;
    CachedGlyph* oldest = nullptr;
    int count = 0;
    size_t bytes = 0;
};

GlyphCache g_cache;

uint32_t mix(uint32_t h, uint32_t v) {
    h ^= v;
    h *= 0x9E3779B1u;
    return h ^ (h >> 15);
}

uint32_t slot_of(const GlyphKey& k) {
    uint32_t h = mix(0x2545F491u, k.code);
    h = mix(h, k.pixel_size);
    h = mix(h, static_cast<uint32_t>(k.outline_strength));
    h = mix(h, static_cast<uint32_t>(k.bold_vertical));
    h = mix(h, static_cast<uint32_t>(k.bold_horizontal));
    h = mix(h, static_cast<uint32_t>(k.shear));
    return h & (kGlyphCacheSlots - 1);
}

GlyphKey current_key(uint32_t code) {
    const Text2BitmapState& s = g_text2bitmap;
    const FontAttribute& f = s.font;
    // Monochrome conversions draw no outline, so their glyphs are the plain ones.
    return GlyphKey{code, f.pixel_size, f.monochrome != 0 ? 0 : f.outline_strength, f.bold_vertical,
                    f.bold_horizontal, s.shear};
}

void unlink(CachedGlyph* g) {
    (g->newer != nullptr ? g->newer->older : g_cache.newest) = g->older;
    (g->older != nullptr ? g->older->newer : g_cache.oldest) = g->newer;
    g->newer = g->older = nullptr;
}

void push_newest(CachedGlyph* g) {
    g->newer = nullptr;
    g->older = g_cache.newest;
    if (g_cache.newest != nullptr) g_cache.newest->newer = g;
    g_cache.newest = g;
    if (g_cache.oldest == nullptr) g_cache.oldest = g;
}

CachedGlyph* find(const GlyphKey& key) {
    for (uint32_t i = slot_of(key);; i = (i + 1) & (kGlyphCacheSlots - 1)) {
        CachedGlyph* g = g_cache.slots[i];
        if (g == nullptr) return nullptr;
        if (g->key == key) return g;
    }
}

// Takes the glyph out of the table, moving later members of its probe
// chain back so that every glyph stays reachable from its own slot.
void remove_from_table(const CachedGlyph* g) {
    constexpr uint32_t mask = kGlyphCacheSlots - 1;
    uint32_t hole = slot_of(g->key);
    while (g_cache.slots[hole] != g) hole = (hole + 1) & mask;
    g_cache.slots[hole] = nullptr;
    for (uint32_t j = (hole + 1) & mask; g_cache.slots[j] != nullptr; j = (j + 1) & mask) {
        uint32_t home = slot_of(g_cache.slots[j]->key);
        // The glyph at j may move into the hole unless its home slot lies
        // cyclically after the hole, up to j.
        bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (stays) continue;
        g_cache.slots[hole] = g_cache.slots[j];
        g_cache.slots[j] = nullptr;
        hole = j;
    }
}

void evict_oldest() {
    CachedGlyph* g = g_cache.oldest;
    remove_from_table(g);
    unlink(g);
    --g_cache.count;
    g_cache.bytes -= g->bytes;
    free(g);
}

size_t align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// Number of runs of nonzero bytes in a row.
uint32_t count_runs(const uint8_t* row, int32_t width) {
    uint32_t runs = 0;
    for (int32_t c = 0; c < width; ++c) runs += row[c] != 0 && (c == 0 || row[c - 1] == 0);
    return runs;
}

// Copies a rendered glyph into one allocation with its runs of nonzero
// bytes, and keeps it. Returns null when the glyph is not kept.
CachedGlyph* store(const GlyphKey& key, const GlyphMetrics& metrics, const GlyphSource& src) {
    const bool has_pixels = src.pixels != nullptr && src.stride > 0 && src.rows > 0;
    // Runs hold columns in 16 bits.
    if (has_pixels && src.stride > 65535) return nullptr;
    const size_t stride = has_pixels ? static_cast<size_t>(src.stride) : 0;
    const size_t rows = has_pixels ? static_cast<size_t>(src.rows) : 0;
    // Counted before anything is allocated, so that an oversized glyph costs
    // nothing more; the limit also keeps every product below in range.
    if (stride * rows > kMaxCachedGlyphBytes) return nullptr;
    size_t run_count = 0;
    for (size_t r = 0; r < rows; ++r) run_count += count_runs(src.pixels + r * stride, src.stride);

    const size_t pixels_at = align4(sizeof(CachedGlyph));
    const size_t row_runs_at = align4(pixels_at + stride * rows);
    const size_t runs_at = row_runs_at + (has_pixels ? (rows + 1) * sizeof(uint32_t) : 0);
    const size_t total = runs_at + run_count * 2 * sizeof(uint16_t);
    if (total > kMaxCachedGlyphBytes) return nullptr;

    while (g_cache.count >= kMaxCachedGlyphs || g_cache.bytes + total > kGlyphCacheBytes) evict_oldest();
    uint8_t* block = static_cast<uint8_t*>(malloc(total));
    if (block == nullptr) return nullptr;

    CachedGlyph* g = new (block) CachedGlyph{};
    g->key = key;
    g->bytes = total;
    g->metrics = metrics;
    g->stride = src.stride;
    g->rows = src.rows;
    g->outlined = src.outlined;
    if (has_pixels) {
        uint8_t* pixels = block + pixels_at;
        uint32_t* row_runs = reinterpret_cast<uint32_t*>(block + row_runs_at);
        uint16_t* runs = reinterpret_cast<uint16_t*>(block + runs_at);
        memcpy(pixels, src.pixels, stride * rows);
        uint32_t n = 0;
        for (size_t r = 0; r < rows; ++r) {
            row_runs[r] = n;
            const uint8_t* row = pixels + r * stride;
            for (size_t c = 0; c < stride;) {
                if (row[c] == 0) {
                    ++c;
                    continue;
                }
                size_t end = c + 1;
                while (end < stride && row[end] != 0) ++end;
                runs[2 * n] = static_cast<uint16_t>(c);
                runs[2 * n + 1] = static_cast<uint16_t>(end);
                ++n;
                c = end;
            }
        }
        row_runs[rows] = n;
        g->pixels = pixels;
        g->row_runs = row_runs;
        g->runs = runs;
    }

    uint32_t i = slot_of(key);
    while (g_cache.slots[i] != nullptr) i = (i + 1) & (kGlyphCacheSlots - 1);
    g_cache.slots[i] = g;
    push_newest(g);
    ++g_cache.count;
    g_cache.bytes += total;
    return g;
}

void view(const CachedGlyph* c, Glyph* glyph) {
    glyph->metrics = c->metrics;
    glyph->src = GlyphSource{};
    glyph->src.pixels = c->pixels;
    glyph->src.stride = c->stride;
    glyph->src.rows = c->rows;
    glyph->src.outlined = c->outlined;
    glyph->cached = c;
}

}  // namespace

int get_glyph(uint32_t code, Glyph* glyph) {
    const Text2BitmapState& s = g_text2bitmap;
    // A face whose pixel size was refused renders with no size set; such
    // glyphs are not kept.
    const bool cache = g_cache.enabled && s.font_set == 1;
    const GlyphKey key = current_key(code);
    if (cache) {
        if (CachedGlyph* c = find(key)) {
            unlink(c);
            push_newest(c);
            view(c, glyph);
            return 0;
        }
    }

    bool repeatable = true;
    if (load_styled_glyph(FT_Get_Char_Index(s.face, code), &repeatable) != 0) return -1;
    const FT_Glyph_Metrics& m = s.face->glyph->metrics;
    GlyphMetrics metrics = {pixels_from_26_6(m.height),       pixels_from_26_6(m.width),
                            pixels_from_26_6(m.horiBearingX), pixels_from_26_6(m.horiBearingY),
                            pixels_from_26_6(m.horiAdvance),  pixels_from_26_6(m.vertAdvance)};
    GlyphSource src = render_glyph_source(&repeatable);
    if (cache && repeatable) {
        if (const CachedGlyph* c = store(key, metrics, src)) {
            view(c, glyph);
            return 0;
        }
    }
    glyph->metrics = metrics;
    glyph->src = std::move(src);
    glyph->cached = nullptr;
    return 0;
}

void glyph_cache_clear() {
    while (g_cache.oldest != nullptr) evict_oldest();
}

void glyph_cache_enable(bool on) { g_cache.enabled = on; }

int glyph_cache_count() { return g_cache.count; }

size_t glyph_cache_bytes() { return g_cache.bytes; }
