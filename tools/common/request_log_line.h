// SPDX-License-Identifier: MIT
//
// Reading the lines of the simulated driver's request log
// (ROOT/var/iav/requests.log, one JSON object a line, see docs/simulator.md):
// a line's top-level numbers, its request name, and the record of a
// set_overlay_insert line with its twelve areas. A line is read where it
// lies, without copying or allocating, and only a well-formed JSON object
// has fields: a line cut short or garbled has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The log under a simulated camera's root.
constexpr char kRequestLogPath[] = "var/iav/requests.log";
std::string request_log_path(const std::string& root);

constexpr int kInsertAreaCount = 12;

// One area of an overlay record, as the log gives it.
struct InsertArea {
    uint32_t enable = 0;
    uint32_t width = 0;
    uint32_t pitch = 0;
    uint32_t height = 0;
    uint32_t total_size = 0;
    uint32_t start_x = 0;
    uint32_t start_y = 0;
    uint32_t clut_offset = 0;
    uint32_t data_offset = 0;
};

// A set_overlay_insert line's record.
struct InsertRecord {
    int64_t seq = 0;
    uint32_t id = 0;
    uint32_t enable = 0;  // the record's enable byte; bit 0 shows the overlay
    InsertArea areas[kInsertAreaCount];
};

// Top-level integer member `name` ("seq", "t_ms", "result", "id", ...);
// false when it is absent, no integer, or the line is no well-formed object.
// The areas' members are not top-level: "width" is no number of the line.
bool log_line_number(std::string_view line, std::string_view name, int64_t* value);

// The request name ("open", "set_overlay_insert", ...); false when the line
// has none.
bool log_line_request(std::string_view line, std::string_view* name);

// Member `name` of area `area` (0 to 11) of a set_overlay_insert line.
bool log_line_area_number(std::string_view line, int area, std::string_view name, int64_t* value);

// The record of a set_overlay_insert line: "seq", "id", "enable" and exactly
// twelve areas, each with the nine members of InsertArea, every number in
// the range of the driver's field (16 bits for the sizes and places and the
// area's enable, 32 for total_size and the offsets, 8 for the record's
// enable). False when one is missing or out of its range.
bool log_line_insert_record(std::string_view line, InsertRecord* record);

// What a line says of the overlay records.
enum class InsertLine {
    kOther,       // a well-formed line of another request
    kRefused,     // a set_overlay_insert that failed (its result is not 0)
    kAccepted,    // a set_overlay_insert the driver took; its record is read
    kUnreadable,  // no well-formed object, or an accepted record that cannot be read
};
InsertLine read_insert_line(std::string_view line, InsertRecord* record);

// The overlay records the driver accepted for one stream.
struct StreamInserts {
    int64_t records = 0;
    int64_t shown_records = 0;  // of which with bit 0 of enable set
    InsertRecord last;          // the last one, when records > 0
};
void add_accepted_insert(const InsertRecord& record, StreamInserts* stream);
