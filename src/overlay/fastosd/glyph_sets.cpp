// SPDX-License-Identifier: MIT

#include "overlay/fastosd/glyph_sets.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/resolutions.h"
#include "overlay/resources/folder_watch.h"
#include "overlay/resources/refused_files.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace {

FontResource font_resources[kFontResourceCount];

// Which files of each resolution's set its last refusal came from. The set
// is read again as soon as one of those files changes: a file refused on its
// own waits for itself, a pair that did not hold together for either.
struct SetRefusal {
    bool index_file;
    bool memory_file;
};
SetRefusal set_refusals[kFontResourceCount];

using FileHolder = std::unique_ptr<FILE, decltype(&fclose)>;

// Glyph files larger than this are refused before anything is allocated: a
// set for the largest stream takes a few hundred KiB.
constexpr long kMaxGlyphFileBytes = 16L * 1024 * 1024;

// Results of reading a glyph file besides 0: the file could not be opened
// (tried again on the next call), or it was read and refused.
constexpr int kFileMissing = -1;
constexpr int kFileRefused = -2;

// Reads a whole file into a new block. Returns 0 with the block, or one of
// the results above after the message; the file is closed and the block
// released on every way out.
int read_whole_file(const char* path, std::vector<uint8_t>* block, bool quiet) {
    FileHolder file(platform_fopen(path, "rb"), &fclose);
    if (!file) {
        if (!quiet) fprintf(stderr, "Error open file %s\n", path);
        return kFileMissing;
    }
    long length = -1;
    if (fseek(file.get(), 0, SEEK_END) == 0) length = ftell(file.get());
    if (length < 0 || fseek(file.get(), 0, SEEK_SET) != 0) {
        printf("Read %s error\n", path);
        return kFileRefused;
    }
    if (length > kMaxGlyphFileBytes) {
        printf("Glyph file %s holds %ld bytes, more than the %ld supported\n", path, length, kMaxGlyphFileBytes);
        return kFileRefused;
    }
    std::vector<uint8_t> buf;
    try {
        buf.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        printf("Allocate buf for %s failed.\n", path);
        return kFileRefused;
    }
    // An empty file delivers nothing, which counts as a failed read.
    if (length == 0 || fread(buf.data(), 1, buf.size(), file.get()) != buf.size()) {
        printf("Read %s error\n", path);
        return kFileRefused;
    }
    *block = std::move(buf);
    return 0;
}

// The composition copies rows of the searched entries straight out of the
// glyph memory, and only this loader knows how long that memory is, so an
// entry that reaches past its end refuses the whole set here.
int check_entries_inside(const uint8_t* index_mem, const char* index_path, size_t mem_size,
                         const char* mem_path) {
    for (int i = 0; i < kGlyphIndexSearched; ++i) {
        GlyphIndexEntry e = glyph_index_entry(index_mem, i);
        // Each factor is below 2^32, so neither the product nor the sum wraps.
        uint64_t end = static_cast<uint64_t>(e.offset) +
                       static_cast<uint64_t>(e.width) * static_cast<uint64_t>(e.height);
        if (end > static_cast<uint64_t>(mem_size)) {
            printf("Glyph entry %d of %s ends at byte %llu, past the %ld bytes of %s\n", i, index_path,
                   static_cast<unsigned long long>(end), static_cast<long>(mem_size), mem_path);
            return -1;
        }
    }
    return 0;
}

}  // namespace

int glyph_file_number(int res_index) {
    if (res_index < 0 || res_index >= kResolutionCount) return -1;
    return kResolutions[res_index].glyph_file_number;
}

namespace {

// The first free slot, or null after the message when all four are taken.
FontResource* free_slot(int res_index) {
    for (FontResource& candidate : font_resources) {
        if (candidate.loaded == 0) return &candidate;
    }
    printf("Not enough space to store font info for res_flag:%d\n", res_index);
    return nullptr;
}

// Both file paths of resolution index `res_index` into 64-byte buffers.
// Returns false after a message when the prefix makes them too long.
bool glyph_file_paths(const char* prefix, int res_index, char (&index_path)[64], char (&mem_path)[64]) {
    const int number = glyph_file_number(res_index);
    const int n1 = snprintf(index_path, sizeof index_path, "%s/Qirel_Res/ttf/%d_f_i.bin", prefix, number);
    const int n2 = snprintf(mem_path, sizeof mem_path, "%s/Qirel_Res/ttf/%d_f_m.bin", prefix, number);
    if (n1 < 0 || n2 < 0 || n1 >= static_cast<int>(sizeof index_path) || n2 >= static_cast<int>(sizeof mem_path)) {
        printf("Glyph file path under %s is longer than %d characters\n", prefix,
               static_cast<int>(sizeof index_path) - 1);
        return false;
    }
    return true;
}

// Whether the set's last refusal still stands: every file it came from is
// there and unchanged.
bool refusal_stands(int res_index, const char* index_path, const char* mem_path) {
    const SetRefusal& r = set_refusals[res_index];
    if (!r.index_file && !r.memory_file) return false;
    return (!r.index_file || refused_and_unchanged(index_path)) && (!r.memory_file || refused_and_unchanged(mem_path));
}

// Remembers a refusal that came from the files named.
void refuse_set(int res_index, const char* index_path, bool index_file, const char* mem_path, bool memory_file) {
    if (index_file) remember_refused(index_path);
    if (memory_file) remember_refused(mem_path);
    set_refusals[res_index] = SetRefusal{index_file, memory_file};
}

}  // namespace

int load_stream_font_resource_to_mem(const char* prefix, int res_index, bool quiet) {
    if (static_cast<unsigned>(res_index) > 3) {
        printf("res_index:%d invalid\n", res_index);
        return -1;
    }
    if (loaded_glyph_set(res_index) != nullptr) return 0;  // read again only when a file changed
    FontResource* slot = free_slot(res_index);
    if (slot == nullptr) return -1;
    char index_path[64];
    char mem_path[64];
    if (!glyph_file_paths(prefix, res_index, index_path, mem_path)) return -1;

    // A set refused before is not read again until a file it was refused
    // for changes.
    if (refusal_stands(res_index, index_path, mem_path)) return kGlyphSetRefusedBefore;
    set_refusals[res_index] = SetRefusal{};

    // Stamped before the reads: a file that changes during them is read again.
    const FileStamp index_stamp = watched_stamp_of(index_path);
    const FileStamp mem_stamp = watched_stamp_of(mem_path);
    std::vector<uint8_t> index_mem;
    const int index_read = read_whole_file(index_path, &index_mem, quiet);
    if (index_read != 0) {
        if (index_read == kFileRefused) refuse_set(res_index, index_path, true, mem_path, false);
        return -1;
    }
    // The composition searches 67 entries without knowing the file's length.
    if (index_mem.size() < static_cast<size_t>(kGlyphIndexMinBytes)) {
        printf("Glyph index %s holds %ld bytes, fewer than the %ld of %d entries\n", index_path,
               static_cast<long>(index_mem.size()), kGlyphIndexMinBytes, kGlyphIndexSearched);
        refuse_set(res_index, index_path, true, mem_path, false);
        return -1;
    }
    std::vector<uint8_t> glyph_mem;
    const int mem_read = read_whole_file(mem_path, &glyph_mem, quiet);
    if (mem_read != 0) {
        if (mem_read == kFileRefused) refuse_set(res_index, index_path, false, mem_path, true);
        return -1;
    }
    if (check_entries_inside(index_mem.data(), index_path, glyph_mem.size(), mem_path) != 0) {
        refuse_set(res_index, index_path, true, mem_path, true);
        return -1;
    }

    slot->res_index = static_cast<uint8_t>(res_index);
    snprintf(slot->index_path, sizeof slot->index_path, "%s", index_path);
    snprintf(slot->mem_path, sizeof slot->mem_path, "%s", mem_path);
    slot->lookup = make_glyph_lookup(index_mem.data());
    slot->font_index_mem = std::move(index_mem);
    slot->font_mem = std::move(glyph_mem);
    slot->index_stamp = index_stamp;
    slot->mem_stamp = mem_stamp;
    slot->loaded = 1;
    return 0;
}

bool check_glyph_set_files() {
    bool released = false;
    for (FontResource& slot : font_resources) {
        if (slot.loaded != 1) continue;
        if (!watched_camera_file_may_have_changed(slot.index_path) && !watched_camera_file_may_have_changed(slot.mem_path))
            continue;
        if (same_stamp(slot.index_stamp, watched_stamp_of(slot.index_path)) &&
            same_stamp(slot.mem_stamp, watched_stamp_of(slot.mem_path)))
            continue;
        slot = FontResource{};
        released = true;
    }
    return released;
}

const FontResource* loaded_glyph_set(int res_index) {
    for (const FontResource& slot : font_resources) {
        if (slot.res_index == res_index && slot.loaded == 1) return &slot;
    }
    return nullptr;
}

const FontResource& font_resource_slot(int slot) { return font_resources[slot]; }

void release_font_resources() {
    for (FontResource& slot : font_resources) slot = FontResource{};
    for (SetRefusal& refusal : set_refusals) refusal = SetRefusal{};
}

GlyphIndexEntry glyph_index_entry(const uint8_t* index_mem, int i) {
    const uint8_t* p = index_mem + static_cast<size_t>(i) * kGlyphIndexEntrySize;
    return GlyphIndexEntry{get_le32(p), get_le32(p + 4), get_le32(p + 8), get_le32(p + 12)};
}

GlyphLookup make_glyph_lookup(const uint8_t* index_mem) {
    GlyphLookup lookup;
    for (int8_t& entry : lookup.first_entry) entry = -1;
    // From the last searched entry to the first, so that the first match wins.
    for (int i = kGlyphIndexSearched - 1; i >= 0; --i) {
        const uint32_t code = get_le32(index_mem + static_cast<size_t>(i) * kGlyphIndexEntrySize);
        if (code < 256) lookup.first_entry[code] = static_cast<int8_t>(i);
    }
    return lookup;
}

uint32_t glyph_advance(int res_index, uint8_t code, uint32_t cell_width, uint32_t glyph_width) {
    if (res_index < 0 || res_index >= kResolutionCount) return cell_width;
    const GlyphAdvances& a = kResolutions[res_index].advances;
    switch (code) {
    case '/': return a.slash;
    case '1': return a.one;
    case ':': return a.colon;
    case 'W': return a.wide_w;
    case '0':
        if (a.zero_narrow) return glyph_width > 0 ? glyph_width - 1 : 0;
        return cell_width;
    default: return cell_width;
    }
}

void append_glyph(GlyphSetImage* set, uint32_t code, uint32_t width, uint32_t height, const uint8_t* pixels) {
    append_le32(&set->index, code);
    append_le32(&set->index, static_cast<uint32_t>(set->memory.size()));
    append_le32(&set->index, width);
    append_le32(&set->index, height);
    set->memory.insert(set->memory.end(), pixels, pixels + static_cast<size_t>(width) * height);
}

void pad_glyph_index(GlyphSetImage* set) {
    if (set->index.size() < static_cast<size_t>(kGlyphIndexEntrySize)) return;
    const std::vector<uint8_t> first(set->index.begin(), set->index.begin() + kGlyphIndexEntrySize);
    while (set->index.size() < static_cast<size_t>(kGlyphIndexMinBytes))
        set->index.insert(set->index.end(), first.begin(), first.end());
}
