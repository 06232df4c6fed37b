// SPDX-License-Identifier: MIT

#include "request_log_line.h"

#include "json_walk.h"

namespace {

// The top-level members an overlay record is read from, taken in one walk
// over the line (an insert line is some 2 KiB); empty when absent.
struct InsertMembers {
    // Each member is a span of the line; an absent one stays empty, which json_integer,
    // json_plain_string and JsonElements all reject.
    std::string_view request, result, seq, id, enable, areas;
};

// False unless the whole line is one well-formed object; the spans in `m` point into `line` and
// last only as long as its text.
bool walk_insert_line(std::string_view line, InsertMembers* m) {
    JsonMembers walk(line);
    std::string_view key, value;
    // A repeated key keeps its last value, as JSON libraries keep it.
    while (walk.next(&key, &value)) {
        if (key == "request") m->request = value;
        else if (key == "result") m->result = value;
        else if (key == "seq") m->seq = value;
        else if (key == "id") m->id = value;
        else if (key == "enable") m->enable = value;
        else if (key == "areas") m->areas = value;
    }
    return walk.well_formed();
}

// Accepts only whole numbers from 0 to `max`: with max 0xFFFF, 65535 passes while 65536 or -1
// fails.
bool number_up_to(std::string_view value, int64_t max, int64_t* number) {
    return json_integer(value, number) && *number >= 0 && *number <= max;
}

bool read_area(std::string_view object, InsertArea* area) {
    struct Field {
        std::string_view name;
        uint32_t InsertArea::*member;
        int64_t max;
    };
    // Each entry pairs a member name with the InsertArea field it fills and the largest value that
    // field takes.
    static const Field kFields[] = {
        {"enable", &InsertArea::enable, 0xFFFF},           {"width", &InsertArea::width, 0xFFFF},
        {"pitch", &InsertArea::pitch, 0xFFFF},             {"height", &InsertArea::height, 0xFFFF},
        {"total_size", &InsertArea::total_size, 0xFFFFFFFF}, {"start_x", &InsertArea::start_x, 0xFFFF},
        {"start_y", &InsertArea::start_y, 0xFFFF},         {"clut_offset", &InsertArea::clut_offset, 0xFFFFFFFF},
        {"data_offset", &InsertArea::data_offset, 0xFFFFFFFF},
    };
    constexpr size_t kCount = sizeof kFields / sizeof kFields[0];
    std::string_view values[kCount];
    JsonMembers walk(object);
    std::string_view key, value;
    while (walk.next(&key, &value)) {
        for (size_t f = 0; f < kCount; ++f)
            if (key == kFields[f].name) values[f] = value;
    }
    if (!walk.well_formed()) return false;
    for (size_t f = 0; f < kCount; ++f) {
        int64_t n = 0;
        // All nine members are required, so a missing one fails through its empty span; once
        // within `max`, `n` fits uint32_t.
        if (!number_up_to(values[f], kFields[f].max, &n)) return false;
        area->*kFields[f].member = uint32_t(n);
    }
    return true;
}

// Writes into `*record` as it goes, so a failure can leave it half filled; callers read into a
// local record and copy it only on success.
bool read_record(const InsertMembers& m, InsertRecord* record) {
    int64_t id = 0, enable = 0;
    if (!number_up_to(m.seq, INT64_MAX, &record->seq) || !number_up_to(m.id, 0xFFFFFFFF, &id) ||
        !number_up_to(m.enable, 0xFF, &enable))
        return false;
    record->id = uint32_t(id);
    record->enable = uint32_t(enable);
    JsonElements areas(m.areas);
    std::string_view area;
    int count = 0;
    while (areas.next(&area)) {
        // A thirteenth area fails before it is read, which keeps `count` a valid index into
        // `areas`.
        if (count == kInsertAreaCount || !read_area(area, &record->areas[count])) return false;
        ++count;
    }
    // Fewer than twelve areas fails too, as does an `areas` member that is absent or no array.
    return areas.well_formed() && count == kInsertAreaCount;
}

}  // namespace

std::string request_log_path(const std::string& root) { return root + "/" + kRequestLogPath; }

bool log_line_number(std::string_view line, std::string_view name, int64_t* value) {
    std::string_view text;
    return json_member(line, name, &text) && json_integer(text, value);
}

bool log_line_request(std::string_view line, std::string_view* name) {
    std::string_view text;
    return json_member(line, "request", &text) && json_plain_string(text, name);
}

bool log_line_area_number(std::string_view line, int area, std::string_view name, int64_t* value) {
    std::string_view areas_text, element, text;
    // json_member has already checked the whole line, so the array walked below is well formed; an
    // index past the last area fails.
    if (area < 0 || !json_member(line, "areas", &areas_text)) return false;
    JsonElements areas(areas_text);
    for (int i = 0; areas.next(&element); ++i) {
        if (i == area) return json_member(element, name, &text) && json_integer(text, value);
    }
    return false;
}

bool log_line_insert_record(std::string_view line, InsertRecord* record) {
    InsertMembers m;
    InsertRecord read;
    if (!walk_insert_line(line, &m) || !read_record(m, &read)) return false;
    *record = read;
    return true;
}

InsertLine read_insert_line(std::string_view line, InsertRecord* record) {
    InsertMembers m;
    if (!walk_insert_line(line, &m)) return InsertLine::kUnreadable;
    std::string_view name;
    // A request name that is absent, escaped or not a string counts as another request, as long as
    // the line is well formed.
    if (!json_plain_string(m.request, &name) || name != "set_overlay_insert") return InsertLine::kOther;
    // A refused record never reached the stream.
    int64_t result = -1;
    // A missing or non-integer result also counts as refused.
    if (!json_integer(m.result, &result) || result != 0) return InsertLine::kRefused;
    InsertRecord read;
    if (!read_record(m, &read)) return InsertLine::kUnreadable;
    *record = read;
    return InsertLine::kAccepted;
}

void add_accepted_insert(const InsertRecord& record, StreamInserts* stream) {
    ++stream->records;
    // Only bit 0 of the record's enable marks it as shown; `last` is replaced by each accepted
    // record.
    if (record.enable & 1) ++stream->shown_records;
    stream->last = record;
}
