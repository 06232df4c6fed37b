// SPDX-License-Identifier: MIT
//
// The simulated driver's description, read from the text file that stands for
// the driver node ($STAMPEL_SIM_ROOT/dev/iav):
//
//   buffer_size N                    length the buffer query reports
//   stream ID STATE WIDTH HEIGHT     what the stream requests report for ID
//   fail REQUEST [AFTER]             REQUEST fails with EIO once AFTER calls of
//                                    it have succeeded; for `open`, the first
//                                    AFTER opens fail with ENXIO
//   delay REQUEST MS                 every call of REQUEST takes MS milliseconds
//                                    more (a slow driver: passes that overrun the tick)
//   strict on|off                    whether overlay records are checked as a
//                                    careful driver checks them (sim_strict.h);
//                                    on unless a line turns it off
//   log on|off                       whether requests are written to the
//                                    request log; on unless a line turns it off
//
// `#` starts a comment that runs to the end of the line. Later lines win over
// earlier ones for the same buffer, stream or request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16 KiB of colour tables and eight 256 KiB stream slots.
constexpr uint32_t kSimDefaultBufferSize = 2113536;

// Everything the simulated driver is asked, in the names its log uses.
enum SimRequest {
    kSimOpen = 0,
    kSimCheckDisable,
    kSimQueryBuf,
    kSimMmap,
    kSimStreamState,
    kSimStreamFormat,
    kSimSetOverlayInsert,
    kSimRequestCount
};

// "open", "check_disable", ... for a request; "unknown" outside the range.
const char* sim_request_name(int request);

struct SimStream {
    uint32_t id = 0;
    uint32_t state = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct SimFailRule {
    bool active = false;
    uint64_t after = 0;
};

struct SimDriverConfig {
    uint32_t buffer_size = kSimDefaultBufferSize;
    std::vector<SimStream> streams;
    SimFailRule fail[kSimRequestCount];
    uint32_t delay_ms[kSimRequestCount] = {};
    bool strict = true;
    bool log = true;
};

// What the stream requests report for stream `id`: its line, or state 0 and
// a 0 x 0 picture when it has none.
SimStream sim_config_stream(const SimDriverConfig& config, uint32_t id);

// Parses the whole text of a driver file. Returns 0 and fills `config`, or -1
// with the 1-based number of the first bad line and why it is bad.
int sim_parse_driver_config(const std::string& text, SimDriverConfig* config, int* bad_line,
                            std::string* why);
