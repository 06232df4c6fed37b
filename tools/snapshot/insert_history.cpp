// SPDX-License-Identifier: MIT

#include "insert_history.h"

#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Integer member `name` of `object` in [min, max]; false when absent, of
// another kind (a fraction or exponent included) or out of range. Nothing
// here throws: lookups go through find() and types are tested first.
bool get_int(const json& object, const char* name, int64_t min, int64_t max, int64_t* value) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return false;
    if (it->is_number_unsigned()) {
        const uint64_t n = it->get<uint64_t>();
        if (max < 0 || n > static_cast<uint64_t>(max) || (min > 0 && n < static_cast<uint64_t>(min))) return false;
        *value = static_cast<int64_t>(n);
        return true;
    }
    const int64_t n = it->get<int64_t>();
    if (n < min || n > max) return false;
    *value = n;
    return true;
}

bool read_area(const json& v, SnapshotArea* a) {
    if (!v.is_object()) return false;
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
        if (!get_int(v, f.name, 0, f.max, &n)) return false;
        *f.value = static_cast<uint32_t>(n);
    }
    return true;
}

// Reads one overlay record entry; false when a field is missing or out of range.
bool read_record(const json& v, SnapshotRecord* r) {
    int64_t n = 0;
    if (!get_int(v, "seq", 0, INT64_MAX, &r->seq)) return false;
    if (!get_int(v, "id", 0, 0xFFFFFFFFLL, &n)) return false;
    r->id = static_cast<uint32_t>(n);
    if (!get_int(v, "enable", 0, 0xFF, &n)) return false;
    r->enable = static_cast<uint32_t>(n);
    const auto areas = v.find("areas");
    if (areas == v.end() || !areas->is_array() || areas->size() != kSnapshotAreaCount) return false;
    for (int i = 0; i < kSnapshotAreaCount; ++i)
        if (!read_area((*areas)[i], &r->areas[i])) return false;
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
        // No exceptions: a line that is no JSON text comes back discarded.
        const json entry = json::parse(line, nullptr, false);
        if (entry.is_discarded() || !entry.is_object()) {
            ++history->unreadable_lines;
            continue;
        }
        const auto request = entry.find("request");
        if (request == entry.end() || !request->is_string() || request->get_ref<const std::string&>() != "set_overlay_insert")
            continue;
        int64_t result = -1;
        // A refused record never reached the stream.
        if (!get_int(entry, "result", INT64_MIN, INT64_MAX, &result) || result != 0) continue;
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
