// SPDX-License-Identifier: MIT

#include "insert_history.h"

#include <cstdio>
#include <memory>

#include "json_value.h"

namespace {

bool read_area(const JsonValue& v, SnapshotArea* a) {
    if (v.kind != JsonValue::kObject) return false;
    struct Field { const char* name; uint32_t* value; int64_t max; };
    const Field fields[] = {
        {"enable", &a->enable, 0xFFFF},       {"width", &a->width, 0xFFFF},
        {"pitch", &a->pitch, 0xFFFF},         {"height", &a->height, 0xFFFF},
        {"total_size", &a->total_size, 0xFFFFFFFFLL}, {"start_x", &a->start_x, 0xFFFF},
        {"start_y", &a->start_y, 0xFFFF},     {"clut_offset", &a->clut_offset, 0xFFFFFFFFLL},
        {"data_offset", &a->data_offset, 0xFFFFFFFFLL},
    };
    for (const Field& f : fields) {
        int64_t n = 0;
        if (!json_get_int(v, f.name, 0, f.max, &n)) return false;
        *f.value = static_cast<uint32_t>(n);
    }
    return true;
}

// Reads one overlay record entry; false when a field is missing or out of range.
bool read_record(const JsonValue& v, SnapshotRecord* r) {
    int64_t n = 0;
    if (!json_get_int(v, "seq", 0, INT64_MAX, &r->seq)) return false;
    if (!json_get_int(v, "id", 0, 0xFFFFFFFFLL, &n)) return false;
    r->id = static_cast<uint32_t>(n);
    if (!json_get_int(v, "enable", 0, 0xFF, &n)) return false;
    r->enable = static_cast<uint32_t>(n);
    const JsonValue* areas = v.find("areas");
    if (areas == nullptr || areas->kind != JsonValue::kArray || areas->items.size() != kSnapshotAreaCount)
        return false;
    for (int i = 0; i < kSnapshotAreaCount; ++i)
        if (!read_area(areas->items[i], &r->areas[i])) return false;
    return true;
}

}  // namespace

int read_insert_history(const std::string& log_path, uint32_t stream, InsertHistory* history) {
    std::unique_ptr<FILE, decltype(&fclose)> f(fopen(log_path.c_str(), "r"), &fclose);
    if (!f) return -1;
    *history = InsertHistory();
    std::string line;
    int c;
    bool more = true;
    while (more) {
        line.clear();
        while ((c = fgetc(f.get())) != EOF && c != '\n') line += static_cast<char>(c);
        more = c != EOF;
        if (line.empty()) continue;
        JsonValue entry;
        if (json_parse(line, &entry) < 0 || entry.kind != JsonValue::kObject) {
            ++history->unreadable_lines;
            continue;
        }
        const JsonValue* request = entry.find("request");
        if (request == nullptr || request->kind != JsonValue::kString ||
            request->text != "set_overlay_insert")
            continue;
        int64_t result = -1;
        // A refused record never reached the stream.
        if (!json_get_int(entry, "result", INT64_MIN, INT64_MAX, &result) || result != 0) continue;
        SnapshotRecord record;
        if (!read_record(entry, &record)) {
            ++history->unreadable_lines;
            continue;
        }
        if (record.id != stream) continue;
        ++history->records;
        if (record.enable & 1) ++history->enabled_records;
        history->last = record;
    }
    return 0;
}
