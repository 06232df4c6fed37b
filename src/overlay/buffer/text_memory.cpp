// SPDX-License-Identifier: MIT

#include "overlay/buffer/text_memory.h"

#include <cstring>

#include "overlay/buffer/overlay_buffer.h"

namespace {

// There is one entry per stream and area. `entry` is compared byte for byte with the record later,
// so any change to that area's entry since then, such as the check clearing `enable`, makes the
// memory miss.
struct Remembered {
    bool valid;
    TextAreaKey key;
    OverlayArea entry;  // as the pass left it
    TextBitmap bitmap;
    uint32_t size;
    bool warned;
};

Remembered remembered[kStreamCount][kOverlayAreaCount];
// While this is set, every lookup misses, so each text is composed again.
bool recompose_all = false;

// Whether `item` at `place` is what `key` was made from. The numbers are
// compared first, the texts only when they all agree.
bool same_source_but_text(const TextAreaKey& key, const TextItem& item, const TextAreaPlace& place) {
    // The background comes from the global settings. Changing it therefore makes every remembered
    // key differ, and every text is redrawn.
    return key.data_offset == place.data_offset && key.source == place.source &&
           key.stream_width == place.stream_width && key.font_size == item.font_size && key.x == item.x &&
           key.y == item.y && key.w == item.w && key.h == item.h && key.show == item.show &&
           key.res_index == item.res_index && key.background == g_settings.text_pixel_type.background &&
           strncmp(key.font_path, item.font_path, sizeof key.font_path) == 0;
}

bool same_source(const TextAreaKey& key, const TextItem& item, const TextAreaPlace& place) {
    return same_source_but_text(key, item, place) && strncmp(key.text, item.text, sizeof key.text) == 0;
}

TextAreaKey key_of(const TextItem& item, const TextAreaPlace& place) {
    TextAreaKey key;
    // The whole array is copied. The comparisons use strncmp bounded by the same size, so bytes
    // after the terminator never decide a match.
    memcpy(key.text, item.text, sizeof key.text);
    key.source = place.source;
    memcpy(key.font_path, item.font_path, sizeof key.font_path);
    key.font_size = item.font_size;
    key.x = item.x;
    key.y = item.y;
    key.w = item.w;
    key.h = item.h;
    key.show = item.show;
    key.stream_width = place.stream_width;
    key.res_index = item.res_index;
    key.background = g_settings.text_pixel_type.background;
    key.data_offset = place.data_offset;
    return key;
}

}  // namespace

bool text_area_unchanged(int stream, int area, TextItem* item, const TextAreaPlace& place, uint32_t* size,
                         bool* warned) {
    const Remembered& r = remembered[stream][area];
    // Any mismatch in the source, the place or the text means the area's bytes may be stale, and
    // the caller must compose it again.
    if (recompose_all || !r.valid || !same_source(r.key, *item, place)) return false;
    const OverlayArea& entry = overlay_inserts[stream].areas[area];
    // The source may be the same while the record's entry was changed after the pass. In that case
    // the remembered bytes cannot be trusted to be what the driver will read.
    if (memcmp(&entry, &r.entry, sizeof entry) != 0) return false;
    // The outputs are filled only on a hit. On a miss, `item`, `*size` and `*warned` are left
    // untouched.
    item->bitmap = r.bitmap;
    *size = r.size;
    *warned = r.warned;
    return true;
}

bool text_area_differs_only_in_text(int stream, int area, const TextItem& item, const TextAreaPlace& place) {
    const Remembered& r = remembered[stream][area];
    // This uses the same checks as text_area_unchanged but leaves the text out. A caller can then
    // redraw only the changed characters over the previous pass's bytes.
    if (recompose_all || !r.valid || !same_source_but_text(r.key, item, place)) return false;
    const OverlayArea& entry = overlay_inserts[stream].areas[area];
    return memcmp(&entry, &r.entry, sizeof entry) == 0;
}

void remember_text_area(int stream, int area, const TextItem& item, const TextAreaPlace& place, uint32_t size,
                        bool warned) {
    Remembered& r = remembered[stream][area];
    r.valid = true;
    // This must run after the area's entry in the record is final. The copy taken here is what
    // later lookups compare against.
    r.key = key_of(item, place);
    r.entry = overlay_inserts[stream].areas[area];
    r.bitmap = item.bitmap;
    r.size = size;
    r.warned = warned;
}

// Only the flag is cleared, and the stale key and bitmap are never read again.
void forget_text_area(int stream, int area) { remembered[stream][area].valid = false; }

void forget_text_areas(int stream) {
    for (Remembered& r : remembered[stream]) r.valid = false;
}

void recompose_every_text(bool on) { recompose_all = on; }

void text_memory_reset() {
    for (auto& stream : remembered)
        for (Remembered& r : stream) r.valid = false;
    // Turning the test hook off here means a reset starts with normal reuse.
    recompose_all = false;
}
