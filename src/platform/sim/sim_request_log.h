// The simulated driver's request log: one JSON object per line for every call
// the daemon makes of the driver, in order, flushed line by line so that a
// test or the snapshot tool can read it while the daemon runs.
#pragma once

#include <cstdint>
#include <string>

// Starts a fresh log at `host_path` (truncated; its folder is created) and
// restarts the sequence numbers and the millisecond clock. Returns 0 or -1.
int sim_log_start(const std::string& host_path);

// Closes the log; later entries are dropped until the next start.
void sim_log_stop();

// Appends {"seq":..,"t_ms":..,"request":"<name>","result":..,"errno":..<fields>}.
// `fields` is empty or starts with a comma.
void sim_log_entry(const char* request, int result, int err, const std::string& fields);

// The fields of a driver record decoded from its raw little-endian bytes, as
// `,"name":value` pairs. `request` is a SimRequest; the record must hold the
// request's full length (12, 8, 36, 40 or 296 bytes).
std::string sim_record_fields(int request, const uint8_t* record);

// `s` as a JSON string literal, quotes included.
std::string sim_json_string(const char* s);
