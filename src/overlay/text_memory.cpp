/*
 * Keeps, for each stream and area, what its text was composed from, the record entry that pass
 * left and the rendered bitmap, so a later pass can reuse them instead of rendering. A pass builds
 * a key with text_area_key and asks text_area_unchanged. After rendering and filling the entry, it
 * calls remember_text_area. The forget calls and recompose_every_text force recomposition, and
 * text_memory_reset returns everything to its state at process start. `stream` and `area` index
 * the table directly, so they must lie below kStreamCount and kOverlayAreaCount.
 */
#include "overlay/text_memory.h"

#include <cstring>

#include "overlay/overlay_buffer.h"

namespace {

// One remembered area: the key it was composed from, its entry as the pass left it, its bitmap,
// its size, and whether that pass moved it onto the right edge.
struct Remembered {
    bool valid;
    TextAreaKey key;
    OverlayArea entry;  // as the pass left it
    TextBitmap bitmap;
    uint32_t size;
    bool warned;
};

Remembered remembered[kStreamCount][kOverlayAreaCount];
bool recompose_all = false;

// Besides place and text, this compares the background value, so a change to the configured
// background makes every remembered area stale.
bool same_key(const TextAreaKey& a, const TextAreaKey& b) {
    return a.source == b.source && a.font_size == b.font_size && a.x == b.x && a.y == b.y && a.w == b.w &&
           a.h == b.h && a.show == b.show && a.stream_width == b.stream_width && a.res_index == b.res_index &&
           a.background == b.background && a.data_offset == b.data_offset &&
           strncmp(a.text, b.text, sizeof a.text) == 0 && strncmp(a.font_path, b.font_path, sizeof a.font_path) == 0;
}

}  // namespace

TextAreaKey text_area_key(const TextItem& item, const void* source, uint32_t data_offset, uint32_t stream_width) {
    TextAreaKey key;
    memcpy(key.text, item.text, sizeof key.text);
    key.source = source;
    memcpy(key.font_path, item.font_path, sizeof key.font_path);
    key.font_size = item.font_size;
    key.x = item.x;
    key.y = item.y;
    key.w = item.w;
    key.h = item.h;
    key.show = item.show;
    key.stream_width = stream_width;
    key.res_index = item.res_index;
    // Read from the settings when the key is built, not from `item`.
    key.background = g_settings.text_pixel_type.background;
    key.data_offset = data_offset;
    return key;
}

bool text_area_unchanged(int stream, int area, const TextAreaKey& key, TextItem* item, uint32_t* size,
                         bool* warned) {
    const Remembered& r = remembered[stream][area];
    if (recompose_all || !r.valid || !same_key(r.key, key)) return false;
    const OverlayArea& entry = overlay_inserts[stream].areas[area];
    // Any field of the entry changed since the pass, by any code, makes the memory stale.
    if (memcmp(&entry, &r.entry, sizeof entry) != 0) return false;
    // The stored bitmap is handed back so the caller sees what rendering would have produced.
    item->bitmap = r.bitmap;
    *size = r.size;
    *warned = r.warned;
    return true;
}

void remember_text_area(int stream, int area, const TextAreaKey& key, const TextItem& item, uint32_t size,
                        bool warned) {
    Remembered& r = remembered[stream][area];
    r.valid = true;
    r.key = key;
    // This takes the entry as it stands now, so it must be called after the pass has written it.
    r.entry = overlay_inserts[stream].areas[area];
    r.bitmap = item.bitmap;
    r.size = size;
    r.warned = warned;
}

void forget_text_area(int stream, int area) { remembered[stream][area].valid = false; }

void forget_text_areas(int stream) {
    for (Remembered& r : remembered[stream]) r.valid = false;
}

void recompose_every_text(bool on) { recompose_all = on; }

// Clears both the table and the test switch, as at process start.
void text_memory_reset() {
    for (auto& stream : remembered)
        for (Remembered& r : stream) r.valid = false;
    recompose_all = false;
}
