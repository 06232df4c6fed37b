// SPDX-License-Identifier: MIT
//
// Feeds arbitrary glyph sets and texts to the glyph-set loader and, when it
// accepts the set, to the same-as-fast-OSD text composition, as a stream's
// pass does: the set's two files are written under a simulator root, loaded,
// attached to a text item and composed into one area of a stream's slot in an
// attached overlay buffer. Besides the sanitizers' reports, it stops on any
// broken promise:
// - the loader accepts exactly the sets whose index holds 67 entries that
//   all lie inside a non-empty glyph memory, keeps both files' bytes and
//   looks each code up at its first entry; a refused set is answered from
//   memory until its files change;
// - a composed area keeps every rule the driver relies on
//   (overlay_area_fault), fits the room it was given, holds the text's
//   columns, and its bytes are the glyphs' rows clipped to the area and to
//   the glyph memory, the background elsewhere;
// - a text with a character the set lacks, or an area over the room, writes
//   nothing and leaves the area off;
// - nothing is written outside the area but the text colour table;
// - composing the same text again gives the same area.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "control/daemon_state.h"
#include "core/stamp.h"
#include "glyph_set_fuzz_input.h"
#include "overlay/buffer/area_result.h"
#include "overlay/fastosd/glyph_sets.h"
#include "overlay/fastosd/glyph_text_area.h"
#include "overlay/buffer/overlay_buffer.h"
#include "overlay/buffer/record_check.h"

namespace {

// A small buffer keeps the per-run clearing and comparing cheap: 32 KiB a
// stream slot, more than any area of the seeds takes.
constexpr uint32_t kSlotBytes = 32768;
constexpr uint32_t kBufferBytes = kClutRegionSize + kStreamSlotCount * kSlotBytes;
constexpr size_t kGuard = 4096;
constexpr uint8_t kUntouched = 0xA5;
// The resource tree's root, as the daemon's default prefix names it.
constexpr char kPrefix[] = "/etc/init.d/";

std::string root;
std::vector<uint8_t> memory_block(kBufferBytes + 2 * kGuard);
std::vector<uint8_t> untouched(kBufferBytes + 2 * kGuard, kUntouched);
uint8_t* buffer = memory_block.data() + kGuard;

void remove_root();

// A broken promise ends the process without its exit handlers: the root is
// removed here (a sanitizer's report still leaves it behind).
void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "broken promise: %s\n", what);
    remove_root();
    abort();
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

std::string glyph_file(int res_index, const char* kind) {
    return root + "/etc/init.d/Qirel_Res/ttf/" + std::to_string(glyph_file_number(res_index)) + "_f_" + kind + ".bin";
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0, "a glyph file can be written");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        check(n > 0, "a glyph file can be written");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

void remove_root() {
    for (int res = 0; res < kFontResourceCount; ++res) {
        unlink(glyph_file(res, "i").c_str());
        unlink(glyph_file(res, "m").c_str());
    }
    for (const char* folder : {"/etc/init.d/Qirel_Res/ttf", "/etc/init.d/Qirel_Res", "/etc/init.d", "/etc", ""})
        rmdir((root + folder).c_str());
}

// What the loader must decide, worked out from the files' bytes.
struct SetFacts {
    bool acceptable = false;
    int8_t first_entry[256];
};

SetFacts facts_of(const GlyphFuzzInput& in) {
    SetFacts facts;
    memset(facts.first_entry, -1, sizeof facts.first_entry);
    if (in.index.size() < static_cast<size_t>(kGlyphIndexMinBytes) || in.memory.empty()) return facts;
    for (int i = 0; i < kGlyphIndexSearched; ++i) {
        const uint8_t* e = in.index.data() + i * kGlyphIndexEntrySize;
        const uint64_t end = le32(e + 4) + static_cast<uint64_t>(le32(e + 8)) * le32(e + 12);
        if (end > in.memory.size()) return facts;
    }
    for (int i = kGlyphIndexSearched - 1; i >= 0; --i) {
        const uint32_t code = le32(in.index.data() + i * kGlyphIndexEntrySize);
        if (code < 256) facts.first_entry[code] = static_cast<int8_t>(i);
    }
    facts.acceptable = true;
    return facts;
}

bool nothing_written_outside(uint32_t from, uint32_t to, bool clut_written) {
    const uint8_t* block = memory_block.data();
    const size_t start = kGuard + from;
    const size_t end = kGuard + to;
    if (!clut_written) {
        return memcmp(block, untouched.data(), start) == 0 &&
               memcmp(block + end, untouched.data(), memory_block.size() - end) == 0;
    }
    const size_t clut = kGuard + kTextClutOffset;
    return memcmp(block, untouched.data(), clut) == 0 &&
           memcmp(block + clut + kClutSize, untouched.data(), start - clut - kClutSize) == 0 &&
           memcmp(block + end, untouched.data(), memory_block.size() - end) == 0;
}

// The bytes the area must hold: each glyph's columns from its rows in the
// glyph memory, as far as that memory goes, pixel by pixel.
void check_area_bytes(const GlyphFuzzInput& in, const SetFacts& facts, const OverlayArea& area,
                      const uint8_t* rows, size_t length) {
    uint32_t pen = 0;
    for (size_t i = 0; i < length && pen < area.pitch; ++i) {
        const uint8_t c = static_cast<uint8_t>(in.text[i]);
        const uint8_t* e = in.index.data() + facts.first_entry[c] * kGlyphIndexEntrySize;
        const uint32_t offset = le32(e + 4), width = le32(e + 8), height = le32(e + 12);
        const uint32_t advance = glyph_advance(in.res(), c, le32(in.index.data() + 8), width);
        const uint32_t columns = advance < area.pitch - pen ? advance : area.pitch - pen;
        for (uint32_t j = 0; j < area.height; ++j) {
            for (uint32_t col = 0; col < columns; ++col) {
                const uint64_t from = offset + static_cast<uint64_t>(j) * width + col;
                const bool glyph = in.shown() && j < height && from < in.memory.size();
                const uint8_t want = glyph ? in.memory[from] : kTextPixels.background;
                check(rows[static_cast<size_t>(j) * area.pitch + pen + col] == want,
                      "an area holds its glyphs' rows and the background elsewhere");
            }
        }
        pen += columns;
    }
    for (uint32_t j = 0; j < area.height; ++j)
        for (uint32_t col = pen; col < area.pitch; ++col)
            check(rows[static_cast<size_t>(j) * area.pitch + col] == kTextPixels.background, "past the pen is background");
}

}  // namespace

// Every run allocates and frees the glyph files' blocks: with
// AddressSanitizer's default quarantine of 256 MiB each lands on fresh pages,
// and the page faults cost more than the run itself.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The glyph files are written twice a run: in memory where the system
    // offers a folder there, rather than on a disk's file system.
    struct stat shm;
    const char* tmp = getenv("TMPDIR");
    const std::string folder = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0
                                   ? "/dev/shm"
                                   : tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string pattern = folder + "/stampel-glyph-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    root = pattern;
    for (const char* folder : {"/etc", "/etc/init.d", "/etc/init.d/Qirel_Res", "/etc/init.d/Qirel_Res/ttf"}) {
        if (mkdir((root + folder).c_str(), 0755) != 0) {
            perror("mkdir");
            abort();
        }
    }
    setenv("STAMPEL_SIM_ROOT", root.c_str(), 1);
    atexit(remove_root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const GlyphFuzzInput in = GlyphFuzzInput::decode(data, size);
    const int res = in.res();
    reset_daemon_state();
    write_file(glyph_file(res, "i"), in.index);
    write_file(glyph_file(res, "m"), in.memory);

    const SetFacts facts = facts_of(in);
    const int loaded = load_stream_font_resource_to_mem(kPrefix, res);
    check(loaded == 0 || loaded == -1, "the loader returns 0 or -1 for files it reads");
    check((loaded == 0) == facts.acceptable, "the loader accepts exactly the sets that hold together");
    if (loaded != 0) {
        check(loaded_glyph_set(res) == nullptr, "a refused set takes no slot");
        check(load_stream_font_resource_to_mem(kPrefix, res) == kGlyphSetRefusedBefore,
              "a refused set is not read again while its files stay the same");
        return 0;
    }
    const FontResource* set = loaded_glyph_set(res);
    check(set != nullptr && set->loaded == 1 && set->res_index == res, "an accepted set is in a slot");
    check(set->font_index_mem == in.index && set->font_mem == in.memory, "a loaded set holds the files' bytes");
    check(memcmp(set->lookup.first_entry, facts.first_entry, sizeof facts.first_entry) == 0,
          "each code is looked up at its first entry");
    check(load_stream_font_resource_to_mem(kPrefix, res) == 0 && loaded_glyph_set(res) == set, "a loaded set stays loaded");

    // The text as a pass's view gives it, drawn from the loaded set.
    static TextView item;
    item = TextView{};
    const size_t text_length = strnlen(in.text.c_str(), in.text.size());
    memcpy(item.text, in.text.data(), text_length);
    item.x = in.x;
    item.y = in.y;
    item.show = in.shown();
    item.shown = true;
    const TextLook look = text_look(default_stamp());

    memset(memory_block.data(), kUntouched, memory_block.size());
    overlay_buffer_attach(buffer, kBufferBytes);
    const int stream = in.stream_number();
    const int area = in.area_number();
    uint8_t* slot = stream_slot_start(stream + 2);
    const uint32_t slot_start = static_cast<uint32_t>(slot - buffer);
    const uint32_t start = in.start_steps * 128u;
    const uint32_t left = stream_budget - start;
    const uint32_t cut = in.room_cut_steps * 128u;
    const uint32_t room = left - (cut < left ? cut : left);
    uint32_t area_size = 0xDEADBEEF;
    const int result =
        insert_string_ovlerylay_cpio_same_fastosd(stream, area, slot + start, item, *set, res, look, in.width(),
                                                  &area_size, room);
    const OverlayArea entry = overlay_inserts[stream].areas[area];

    bool all_found = true;
    uint64_t advances = 0;
    uint32_t wide = 0;
    const GlyphIndexEntry cell = glyph_index_entry(in.index.data(), 0);
    for (size_t i = 0; i < text_length; ++i) {
        const uint8_t c = static_cast<uint8_t>(in.text[i]);
        if (facts.first_entry[c] < 0) {
            all_found = false;
            break;
        }
        const uint32_t width = le32(in.index.data() + facts.first_entry[c] * kGlyphIndexEntrySize + 8);
        advances += glyph_advance(res, c, cell.width, width);
        if (c == 'W') ++wide;
    }

    if (!all_found || result != 0) {
        check(result == (all_found ? kAreaOverBudget : -1), "only a missing character or the room refuse a text");
        check(entry.enable == 0, "a refused text leaves its area off");
        check(nothing_written_outside(0, 0, false), "a refused text writes nothing");
        if (result == kAreaOverBudget) {
            // An area the record could describe is refused only for want of room.
            const uint64_t cells = static_cast<uint64_t>(cell.width) * (text_length + wide);
            const bool describable = advances <= 0xFFE0 && cells <= 0xFFE0 && cell.height <= 0xFFFC;
            check(area_size > room || !describable, "an area within the room and the record's fields is composed");
        }
        return 0;
    }

    // The area's rules, against the stream's whole slot as the last check
    // before the driver does.
    char why[160];
    const SlotBounds bounds{slot_start, slot_start + stream_budget, overlay_buffer_size};
    const char* fault = overlay_area_fault(overlay_inserts[stream], area, bounds, why, sizeof why);
    if (fault != nullptr) fprintf(stderr, "area %d of stream %d: %s\n", area, stream, fault);
    check(fault == nullptr, "a composed area keeps the driver's rules");
    check(entry.enable == 1 && area_size == entry.total_size && area_size <= room, "a composed area fits its room");
    check(entry.data_offset == slot_start + start, "a composed area starts where it was put");
    check(entry.pitch >= advances && entry.width == ((advances + 3) & ~3ull), "a row holds the text's columns");
    if (cell.height <= 0xFFF0) check(entry.height == ((cell.height + 3) & ~3u), "an area is the cell's height");
    if (entry.start_x + entry.width > in.width())
        check(entry.start_x == 0 && entry.width > in.width(), "an area ends inside the stream where it can");
    check(nothing_written_outside(entry.data_offset, entry.data_offset + area_size, true),
          "nothing is written outside the area but the colour table");
    check_area_bytes(in, facts, entry, buffer + entry.data_offset, text_length);

    // The same text again, as on the next pass.
    std::vector<uint8_t> before(buffer + entry.data_offset, buffer + entry.data_offset + area_size);
    uint32_t again_size = 0;
    const int again =
        insert_string_ovlerylay_cpio_same_fastosd(stream, area, slot + start, item, *set, res, look, in.width(),
                                                  &again_size, room);
    check(again == 0 && again_size == area_size, "the same text composes alike");
    check(memcmp(&overlay_inserts[stream].areas[area], &entry, sizeof entry) == 0, "the same text gives the same area");
    check(std::equal(before.begin(), before.end(), buffer + entry.data_offset), "the same text keeps the same bytes");
    return 0;
}
