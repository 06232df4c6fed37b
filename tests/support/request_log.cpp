// SPDX-License-Identifier: MIT

#include "support/request_log.h"

#include <nlohmann/json.hpp>

#include "request_log_line.h"

const nlohmann::json& LoggedRequest::fields() const {
    // The cache is keyed by the line text, so a test that changes `line` gets a fresh parse. The
    // shared_ptr lets copies share one parse.
    if (!parsed_ || parsed_line_ != line) {
        // No exceptions: a line cut short (the daemon is writing it) comes
        // back discarded.
        parsed_ = std::make_shared<const nlohmann::json>(nlohmann::json::parse(line, nullptr, false));
        parsed_line_ = line;
    }
    return *parsed_;
}

long long LoggedRequest::number(const std::string& field, long long fallback) const {
    int64_t value = 0;
    // `value` is returned only when the field was found.
    return log_line_number(line, field, &value) ? value : fallback;
}

long long LoggedRequest::area_number(int area, const std::string& field, long long fallback) const {
    int64_t value = 0;
    return log_line_area_number(line, area, field, &value) ? value : fallback;
}

namespace {

// The leading fields every test looks at are read once, as the line is taken.
LoggedRequest logged(std::string_view line) {
    // request stays empty when the line has no request name, and result is 0 when the field is
    // absent.
    LoggedRequest r;
    r.line = std::string(line);
    std::string_view name;
    if (log_line_request(line, &name)) r.request = std::string(name);
    r.result = r.number("result", 0);
    return r;
}

}  // namespace

std::vector<LoggedRequest> read_request_log(const std::string& root) {
    std::vector<LoggedRequest> all;
    // A fresh follower reads the log once, from its start.
    LogFollower log(request_log_path(root));
    log.begin_read();
    std::string_view line;
    while (log.next_line(&line)) all.push_back(logged(line));
    return all;
}

RequestLogFollower::RequestLogFollower(const std::string& root) : log_(request_log_path(root)) {}

const std::vector<LoggedRequest>& RequestLogFollower::read() {
    log_.begin_read();
    // Without this, a log started afresh by a new process would leave its old requests in front of
    // the new ones.
    if (log_.started_afresh()) all_.clear();
    std::string_view line;
    while (log_.next_line(&line)) all_.push_back(logged(line));
    return all_;
}

std::vector<LoggedRequest> requests_named(const std::vector<LoggedRequest>& all, const std::string& name) {
    std::vector<LoggedRequest> out;
    for (const LoggedRequest& r : all)
        if (r.request == name) out.push_back(r);
    return out;
}

::testing::AssertionResult passes_follow_period(const std::vector<LoggedRequest>& passes, size_t first,
                                                long period_ms) {
    // Gap i needs pass i - 1, so first must be at least 1. The last pass is never an endpoint, so
    // first + 2 passes give one gap. Five passes with first 1 give gaps 1 to 3.
    if (first < 1 || passes.size() < first + 2)
        return ::testing::AssertionFailure() << passes.size() << " passes are too few to measure from pass " << first;
    long long sum = 0;
    size_t gaps = 0;
    for (size_t i = first; i + 1 < passes.size(); i++, gaps++) {
        const long long gap = passes[i].number("t_ms") - passes[i - 1].number("t_ms");
        // With period 100, each gap must be 50 to 150 ms and the mean 80 to 125 ms. A pass without
        // t_ms reads as -1.
        if (gap < period_ms / 2 || gap > period_ms * 3 / 2)
            return ::testing::AssertionFailure() << "gap " << i << " is " << gap << " ms, period " << period_ms;
        sum += gap;
    }
    const long long mean = sum / static_cast<long long>(gaps);
    if (mean < period_ms * 4 / 5 || mean > period_ms * 5 / 4)
        return ::testing::AssertionFailure() << "mean gap " << mean << " ms over " << gaps << ", period " << period_ms;
    return ::testing::AssertionSuccess();
}
