// SPDX-License-Identifier: MIT
//
// Reading the simulator's request log in tests, with the reader the tools
// and benches share (tools/common: log_follower.h, request_log_line.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json_fwd.hpp>

#include "log_follower.h"

struct LoggedRequest {
    std::string line;     // the whole JSON object
    std::string request;  // "open", "query_buf", "set_overlay_insert", ...
    long long result = 0;
    // A top-level number field ("id", "enable", "t_ms", ...) of `line` (a
    // test may fill in `line` alone); `fallback` when absent.
    long long number(const std::string& field, long long fallback = -1) const;
    // Field `field` of area `area` of a set_overlay_insert line; `fallback` when absent.
    long long area_number(int area, const std::string& field, long long fallback = -1) const;
    // `line` parsed as JSON on first use, for a test that looks at a field
    // that is no number; a line that is no JSON text is discarded
    // (is_discarded()), with no fields.
    const nlohmann::json& fields() const;

private:
    mutable std::shared_ptr<const nlohmann::json> parsed_;
    mutable std::string parsed_line_;
};

// Every request logged under `root`, in order.
std::vector<LoggedRequest> read_request_log(const std::string& root);

// Only the requests named `name`.
std::vector<LoggedRequest> requests_named(const std::vector<LoggedRequest>& all, const std::string& name);

// Whether the requests from `passes[first]` to the one before last (the last
// hides the overlay on the way out) came from a periodic tick of `period_ms`.
// The tick is an interval timer, so expiries keep their period even when a
// pass runs late: a late pass makes its gap longer and the next one shorter
// by the same amount. Each gap is therefore only held within half a period
// of `period_ms` (a tick that never slowed, or ran at another period, still
// fails), and their mean within -20 % / +25 %, which a busy machine's
// scheduling delays do not reach.
::testing::AssertionResult passes_follow_period(const std::vector<LoggedRequest>& passes, size_t first,
                                                long period_ms);

// Follows the log of one running daemon, for a test that polls it: each
// read() parses only the whole lines added since the last one, up to the
// size the file had when the read began, so that polling a log that grows by
// hundreds of lines a second costs as much as the lines added. A log that got
// shorter (a new process started it afresh) is read from its start again.
class RequestLogFollower {
public:
    explicit RequestLogFollower(const std::string& root);
    // Every request logged so far, in order.
    const std::vector<LoggedRequest>& read();
    // Those named `name`, as requests_named() gives them.
    std::vector<LoggedRequest> named(const std::string& name) { return requests_named(read(), name); }

private:
    LogFollower log_;
    std::vector<LoggedRequest> all_;
};
