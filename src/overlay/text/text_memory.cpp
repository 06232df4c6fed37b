// SPDX-License-Identifier: MIT

#include "overlay/text/text_memory.h"

#include <cstring>

#include "core/bounded_text.h"

#include "overlay/buffer/overlay_buffer.h"

namespace {

// Set by recompose_every_text; while true, both lookups below report false, so every area is
// rendered and remembered afresh on each pass.
bool recompose_all = false;

// A null unit counts as the empty string, so a key made from a view without a unit matches a later
// view whose unit is "" and the reverse.
const char* unit_of(const TextView& text) { return text.unit != nullptr ? text.unit : ""; }

// Whether `text` at `place` is what `key` was made from. The numbers are
// compared first, the texts only when they all agree.
bool same_source_but_text(const TextAreaKey& key, const TextView& text, const TextAreaPlace& place) {
    // The numbers are compared before the font path, and a null path counts as "". Every string
    // comparison reads at most the size of the key's field, so strings that differ only past that
    // length compare equal.
    return key.data_offset == place.data_offset && key.source == place.source &&
           key.stream_width == place.stream_width && key.font_size == text.font_size && key.x == text.x &&
           key.y == text.y && key.w == text.w && key.h == text.h && key.show == text.show &&
           key.res_index == place.res_index && key.outline_width == place.outline_width &&
           strncmp(key.font_path, place.font_path != nullptr ? place.font_path : "", sizeof key.font_path) == 0;
}

// This adds the characters and the unit to the comparison above, each bounded by the size of the
// key's field.
bool same_source(const TextAreaKey& key, const TextView& text, const TextAreaPlace& place) {
    return same_source_but_text(key, text, place) && strncmp(key.text, text.text, sizeof key.text) == 0 &&
           strncmp(key.unit, unit_of(text), sizeof key.unit) == 0;
}

// Fills every field that same_source compares. The view's text and unit and the place's font path
// are stored, so the key does not depend on the caller's pointers after this returns.
TextAreaKey key_of(const TextView& text, const TextAreaPlace& place) {
    TextAreaKey key;
    memcpy(key.text, text.text, sizeof key.text);
    copy_field(key.unit, unit_of(text));
    key.source = place.source;
    copy_field(key.font_path, place.font_path != nullptr ? place.font_path : "");
    key.font_size = text.font_size;
    key.outline_width = place.outline_width;
    key.x = text.x;
    key.y = text.y;
    key.w = text.w;
    key.h = text.h;
    key.show = text.show;
    key.stream_width = place.stream_width;
    key.res_index = place.res_index;
    key.data_offset = place.data_offset;
    return key;
}

// The remembered text is still the record's: its entry is the one it left.
bool entry_unchanged(int stream, int area, const AreaMemory& m) {
    // The entry is compared byte for byte with the snapshot, so a change by other code to any
    // field since that pass (enable, size, offsets) makes the memory stale.
    const OverlayArea& entry = overlay_inserts[stream].areas[area];
    return memcmp(&entry, &m.entry, sizeof entry) == 0;
}

}  // namespace

bool text_area_unchanged(int stream, int area, const TextView& text, const TextAreaPlace& place, uint32_t* size,
                         bool* warned) {
    const AreaMemory& m = area_memory(stream, area);
    // The cheap flag checks run before the key comparison, and the entry is checked last. The
    // outputs are written only when true is returned; on false, `*size` and `*warned` keep what
    // the caller put there.
    if (recompose_all || !m.text_valid || !same_source(m.text_key, text, place)) return false;
    if (!entry_unchanged(stream, area, m)) return false;
    *size = m.text_size;
    *warned = m.warned;
    return true;
}

bool text_area_differs_only_in_text(int stream, int area, const TextView& text, const TextAreaPlace& place) {
    const AreaMemory& m = area_memory(stream, area);
    // This is the same test as above, except that the characters and the unit are not compared.
    if (recompose_all || !m.text_valid || !same_source_but_text(m.text_key, text, place)) return false;
    return entry_unchanged(stream, area, m);
}

void remember_text_area(int stream, int area, const TextView& text, const TextAreaPlace& place, uint32_t size,
                        bool warned) {
    // The entry is snapshotted here, so this must run after the pass has written the area's entry.
    // A snapshot taken earlier would not match on the next pass, and the area would be composed
    // again.
    AreaMemory& m = area_memory(stream, area);
    m.text_valid = true;
    m.text_key = key_of(text, place);
    m.entry = overlay_inserts[stream].areas[area];
    m.text_size = size;
    m.warned = warned;
}

// Only the flag is cleared; the stale key and snapshot stay but are ignored until
// remember_text_area runs again.
void forget_text_area(int stream, int area) { area_memory(stream, area).text_valid = false; }

void recompose_every_text(bool on) { recompose_all = on; }

void forget_text_areas(int stream) {
    // This covers each of the kOverlayAreaCount areas of the stream.
    for (int area = 0; area < kOverlayAreaCount; ++area) forget_text_area(stream, area);
}
