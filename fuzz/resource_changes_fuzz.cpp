// SPDX-License-Identifier: MIT
//
// Feeds sequences of changes between passes to the daemon's passes, in both
// composition modes, as a camera's files and driver change under a running
// daemon: pictures, glyph files and the font vanish, come back, are cut
// short, get a byte changed or are replaced by another file; pushed values
// are written, cut, made too large, removed or replaced by a folder (and
// taken as the main loop takes them); the clock jumps
// either way; streams go down, come up and change size (an unsupported size
// too); and the buffer may be small enough for the budget to bite. Besides the
// sanitizers' reports, it stops on any broken promise:
// - no pass writes a byte outside the colour tables and the selected
//   streams' data slots, and the text colour table stays as first written;
// - a pass with no change since the one before writes no byte;
// - no more pictures are kept in memory than areas show;
// - a pass fails only when a stream's texts do not fit its budget (it says
//   so), never for a file or a stream;
// - once every file and stream is as at the start, two passes later every
//   stream shows what a freshly started daemon shows at the same clock:
//   the same areas at the same places, each pixel the same colour.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "control/command_line.h"
#include "control/daemon_state.h"
#include "control/fastosd_pass.h"
#include "control/freetype_pass.h"
#include "core/stamp.h"
#include "overlay/fastosd/fastosd_compose.h"
#include "overlay/freetype/freetype_compose.h"
#include "overlay/resources/image_store.h"
#include "overlay/buffer/overlay_buffer.h"
#include "status/pushed_values.h"
#include "platform/platform.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_driver.h"
#include "support/fastosd_resources.h"
#include "support/sim_root.h"
#include "text2bitmap.h"

namespace {

const std::string kRes = "etc/init.d/Qirel_Res/";
const char* const kFolders[2] = {"osd_res_8bit_1920_1080/", "osd_res_8bit_1280_720/"};
const char* const kIcons[4] = {"osdlogo-8bit.bmp", "battery/ba03-8bit.bmp", "temp_hum/01-8bit.bmp",
                               "temp_hum/02-8bit.bmp"};
const char* const kGlyphFiles[4] = {"ttf/3_f_i.bin", "ttf/3_f_m.bin", "ttf/2_f_i.bin", "ttf/2_f_m.bin"};
const char kFont[] = "ttf/vector.ttf";
// Stream sizes: the four with a layout, then one without.
const int kSizes[5][2] = {{1920, 1080}, {1280, 720}, {848, 480}, {2496, 1872}, {1024, 768}};
// The streams as at the start: 0 at 720p, 1 at 1080p, both encoding.
const int kStartSize[2] = {1, 0};
// 2030-06-15 12:00:00 UTC, and how far the clock may move either way.
constexpr time_t kStartTime = 1907841600;
constexpr int kMaxPasses = 24;

TempSimRoot* root = nullptr;
std::map<std::string, std::string> pristine;  // every file a change may touch
std::set<std::string> dirty;

void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "broken promise: %s\n", what);
    abort();
}

// Reads the input a byte at a time; zeros once it is used up.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

void set_file(const std::string& rel, const std::string& bytes) {
    root->write_file(rel, bytes);
    dirty.insert(rel);
}

void remove_file(const std::string& rel) {
    root->remove(rel);
    dirty.insert(rel);
}

void restore_files() {
    for (const std::string& rel : dirty) root->write_file(rel, pristine.at(rel));
    dirty.clear();
}

// One change of file `rel`; `other` is a file of the same kind to put in
// its place.
void change_file(const std::string& rel, const std::string& other, Input* in) {
    const std::string& good = pristine.at(rel);
    const uint8_t action = in->next() % 5;
    const uint8_t where = in->next();
    switch (action) {
    case 0: remove_file(rel); break;
    case 1: set_file(rel, good); break;
    case 2: set_file(rel, good.substr(0, good.size() * where / 256)); break;
    case 3: {
        std::string changed = good;
        if (!changed.empty()) changed[changed.size() * where / 256] ^= static_cast<char>(in->next() | 1);
        set_file(rel, changed);
        break;
    }
    default: set_file(rel, other); break;
    }
}

// Values another program pushes, each with a good value.
const char kValues[] = "run/stampel/values/";
constexpr int kValueKeyCount = 4;
const char* const kValueKeys[kValueKeyCount] = {"temperature_c", "camera_name", "battery", "line1"};
const char* const kGoodValues[kValueKeyCount] = {"40\n", "Gate 3\n", "2\n", "Trail 7, 2 km\n"};

// Takes the values folder's news as the main loop does, its lines kept out
// of the fuzzer's output.
void take_value_news() {
    FILE* saved = stdout;
    FILE* sink = fopen("/dev/null", "w");
    if (sink != nullptr) stdout = sink;
    pushed_values_take_news();
    stdout = saved;
    if (sink != nullptr) fclose(sink);
}

// One change of a pushed value: written good, cut short, too large,
// removed, or replaced by a folder.
void change_value(Input* in) {
    const int key = in->next() % kValueKeyCount;
    const std::string rel = std::string(kValues) + kValueKeys[key];
    const std::string host = root->host_path(rel);
    const std::string good = kGoodValues[key];
    const uint8_t action = in->next() % 5;
    rmdir(host.c_str());
    switch (action) {
    case 0: unlink(host.c_str()); break;
    case 1: root->write_file(rel, good); break;
    case 2: root->write_file(rel, good.substr(0, in->next() % good.size())); break;
    case 3: root->write_file(rel, std::string(300, '1') + "\n"); break;
    default:
        unlink(host.c_str());
        mkdir(host.c_str(), 0755);
        break;
    }
    take_value_news();
}

struct Streams {
    int state[2];
    int size[2];
};

void write_driver(const Streams& streams, uint32_t buffer_size) {
    std::string text = "buffer_size " + std::to_string(buffer_size) + "\n";
    for (int s = 0; s < 2; ++s) {
        const int* wh = kSizes[streams.size[s]];
        text += "stream " + std::to_string(s) + " " + std::to_string(streams.state[s]) + " " +
                std::to_string(wh[0]) + " " + std::to_string(wh[1]) + "\n";
    }
    root->write_file("dev/iav", text);
}

// The stamp of the daemon the fuzzer runs: streams 0 and 1.
Stamp stamp = default_stamp();
// A pass submitted: the tick would run at its slow period from then on.
bool slowed = false;

// Starts the daemon's state as start-up does, on the camera as it is now.
void start_daemon(bool freetype) {
    // With its guard pages: a mapping a start, thousands a minute, must reuse
    // the same addresses (platform/sim/sim_driver.h).
    if (overlay_buffer != nullptr) sim_unmap_buffer(overlay_buffer, overlay_buffer_size);
    if (iav_fd >= 0) close(iav_fd);
    reset_daemon_state();
    sim_driver_reset();
    iav_fd = platform_open_driver("/dev/iav", O_RDWR);
    check(iav_fd >= 0, "the driver opens");
    check(overlay_buffer_map(iav_fd) == 0, "the buffer is mapped");
    stamp = default_stamp();
    slowed = false;
    stamp.streams[0] = stamp.streams[1] = true;
    stamp.first_stream = 0;
    stamp.mode = freetype ? ComposeMode::kFreeType : ComposeMode::kSameAsFastOsd;
    if (freetype) snprintf(stamp.font_path, sizeof stamp.font_path, "/%s%s", kRes.c_str(), kFont);
    text2bitmap_lib_init(&kTextPixels);
    pushed_values_start(kDefaultValuesFolder);
}

// One pass; returns its result, with what it printed in `*said`.
int run_pass(bool freetype, std::string* said) {
    char* text = nullptr;
    size_t length = 0;
    FILE* capture = open_memstream(&text, &length);
    check(capture != nullptr, "the pass's output can be kept");
    FILE* saved = stdout;
    stdout = capture;
    const int submitted =
        freetype ? update_all_overlay(stamp, !slowed) : update_all_overlay_same_fastosd(stamp, !slowed);
    if (submitted > 0) slowed = true;
    const int result = submitted < 0 ? -1 : 0;
    fflush(stdout);
    stdout = saved;
    fclose(capture);
    said->assign(text, length);
    free(text);
    return result;
}

// The bytes a pass may write: the colour tables and the two streams' slots.
bool outside_unchanged(const std::vector<uint8_t>& before, bool freetype) {
    const int first = freetype ? kFreeTypeFirstDataSlot : kFastOsdFirstDataSlot;
    for (int slot = 0; slot < kStreamSlotCount; ++slot) {
        if (slot == first || slot == first + 1) continue;
        const uint32_t start = static_cast<uint32_t>(stream_slot_start(slot) - overlay_buffer);
        if (memcmp(before.data() + start, overlay_buffer + start, stream_budget) != 0) return false;
    }
    return true;
}

// Pictures shown: bitmap areas switched on in the records.
int shown_pictures(bool freetype) {
    int shown = 0;
    for (int s = 0; s < 2; ++s) {
        const OverlayInsert& record = overlay_inserts[s];
        for (int area = 0; area < kOverlayAreaCount; ++area) {
            const bool bitmap = freetype ? (area >= 5 && area <= 9) : (area == 0 || (area >= 3 && area <= 6));
            if (bitmap && record.areas[area].enable) ++shown;
        }
    }
    return shown;
}

// What a stream shows: its record's switched-on areas with each pixel's
// colour-table entry.
std::vector<uint8_t> picture_of(int stream) {
    std::vector<uint8_t> shown;
    const OverlayInsert& record = overlay_inserts[stream];
    shown.push_back(record.enable & 1);
    if (!(record.enable & 1)) return shown;
    for (int area = 0; area < kOverlayAreaCount; ++area) {
        const OverlayArea& a = record.areas[area];
        if (!a.enable) continue;
        const uint16_t place[5] = {static_cast<uint16_t>(area), a.width, a.height, a.start_x, a.start_y};
        const uint8_t* p = reinterpret_cast<const uint8_t*>(place);
        shown.insert(shown.end(), p, p + sizeof place);
        for (uint32_t r = 0; r < a.height; ++r) {
            for (uint32_t c = 0; c < a.width; ++c) {
                const uint8_t index = overlay_buffer[a.data_offset + r * a.pitch + c];
                const uint8_t* entry = overlay_buffer + a.clut_offset + index * 4u;
                shown.insert(shown.end(), entry, entry + 4);
            }
        }
    }
    return shown;
}

void set_up_once() {
    // The first submission re-arms the tick's timer; nobody takes its signal here.
    signal(SIGALRM, SIG_IGN);
    static TempSimRoot made;
    root = &made;
    write_test_camera(*root, {});
    root->write_file("proc/device-tree/fastosd_last_secs", std::to_string(kStartTime));
    root->use_in_process();
    for (const char* folder : kFolders)
        for (const char* icon : kIcons) {
            const std::string rel = kRes + folder + icon;
            pristine[rel] = root->read_file(rel);
        }
    for (const char* glyphs : kGlyphFiles) pristine[kRes + glyphs] = root->read_file(kRes + glyphs);
    pristine[kRes + kFont] = root->read_file(kRes + kFont);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (root == nullptr) set_up_once();
    Input in{data, size};
    const bool freetype = in.next() & 1;
    // Mostly the usual buffer; sometimes one whose slots hold little.
    const uint8_t buffer_choice = in.next();
    const uint32_t buffer_size = buffer_choice < 224 ? 2113536u : 16384u + 8u * (4096u + 1024u * (buffer_choice & 31));
    restore_files();
    std::filesystem::remove_all(root->host_path(kValues));
    Streams streams{{2, 2}, {kStartSize[0], kStartSize[1]}};
    write_driver(streams, buffer_size);
    time_t now = kStartTime;
    time_t latest = now;
    sim_clock_fix(now);
    start_daemon(freetype);

    std::vector<uint8_t> last_buffer(overlay_buffer, overlay_buffer + overlay_buffer_size);
    std::vector<uint8_t> text_table;
    bool changed = true;
    int passes = 0;
    while (in.more() && passes < kMaxPasses) {
        const uint8_t op = in.next() % 7;
        if (op == 0) {
            const std::string folder = kFolders[in.next() % 2];
            const uint8_t icon = in.next() % 4;
            change_file(kRes + folder + kIcons[icon], pristine.at(kRes + kFolders[0] + kIcons[(icon + 1) % 4]), &in);
        } else if (op == 1) {
            const uint8_t file = in.next() % 4;
            change_file(kRes + kGlyphFiles[file], pristine.at(kRes + kGlyphFiles[file ^ 2]), &in);
        } else if (op == 2) {
            change_file(kRes + kFont, pristine.at(kRes + kFolders[0] + kIcons[0]), &in);
        } else if (op == 3) {
            // Up to about 24 days either way, to the second.
            const int32_t step = static_cast<int8_t>(in.next()) * 8192 + in.next();
            now += step;
            if (now > latest) latest = now;
            sim_clock_fix(now);
        } else if (op == 6) {
            change_value(&in);
        } else if (op == 4) {
            const int s = in.next() % 2;
            const uint8_t how = in.next();
            streams.state[s] = how & 1 ? 2 : (how >> 1) % 3;
            streams.size[s] = (how >> 3) % 5;
            write_driver(streams, buffer_size);
        } else {
            std::string said;
            const int result = run_pass(freetype, &said);
            ++passes;
            check(result == 0 || said.find("can not be larger than the buffer size") != std::string::npos,
                  "a pass fails only when a stream's texts do not fit its budget");
            check(outside_unchanged(last_buffer, freetype), "nothing is written outside the selected slots");
            check(changed || memcmp(last_buffer.data(), overlay_buffer, overlay_buffer_size) == 0,
                  "a pass with no change writes no byte");
            check(stored_image_count() <= shown_pictures(freetype), "no more pictures are kept than shown");
            // Written with the first text shown: its full-opacity entry is opaque.
            const uint8_t* table = overlay_buffer + kTextClutOffset;
            if (text_table.empty() && table[255 * 4 + 3] != 0) text_table.assign(table, table + kClutSize);
            check(text_table.empty() || memcmp(text_table.data(), table, kClutSize) == 0,
                  "the text colour table stays as first written");
            last_buffer.assign(overlay_buffer, overlay_buffer + overlay_buffer_size);
            // A failed pass leaves the streams after the failing one as they were.
            changed = result != 0;
            continue;
        }
        changed = true;
    }

    // Everything as at the start, at a clock past every time shown, so that
    // no stream holds an earlier second: two passes, then a fresh daemon.
    restore_files();
    std::filesystem::remove_all(root->host_path(kValues));
    take_value_news();
    streams = Streams{{2, 2}, {kStartSize[0], kStartSize[1]}};
    write_driver(streams, buffer_size);
    sim_clock_fix(latest + 60);
    std::string said;
    run_pass(freetype, &said);
    const int healed_result = run_pass(freetype, &said);
    const std::vector<uint8_t> healed[2] = {picture_of(0), picture_of(1)};

    start_daemon(freetype);
    run_pass(freetype, &said);
    const int fresh_result = run_pass(freetype, &said);
    check(healed_result == fresh_result, "the healed daemon's pass ends as a fresh one's");
    if (fresh_result == 0) {
        check(picture_of(0) == healed[0], "stream 0 shows what a fresh start shows");
        check(picture_of(1) == healed[1], "stream 1 shows what a fresh start shows");
    }
    text2bitmap_lib_deinit();
    sim_clock_release();
    return 0;
}
