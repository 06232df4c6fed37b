// SPDX-License-Identifier: MIT

#include "support/request_log.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Integer member `field` of `object`, or `fallback` when it is absent or no
// integer. Lookups go through find(), so nothing throws.
long long integer_member(const json& object, const std::string& field, long long fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(field);
    if (it == object.end() || !it->is_number_integer()) return fallback;
    return it->get<long long>();
}

// Every line begins with the same fields, "request" and "result" among them:
// they are read without parsing the line, so that a test that polls a
// growing log many times a second parses it far faster than it grows. The
// other fields are parsed, with the JSON library, when asked for.
std::string leading_text(const std::string& line, const char* key) {
    const size_t at = line.find(key);
    if (at == std::string::npos) return std::string();
    const size_t start = at + strlen(key);
    const size_t end = line.find('"', start);
    return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

long long leading_number(const std::string& line, const char* key, long long fallback) {
    const size_t at = line.find(key);
    if (at == std::string::npos) return fallback;
    const char* start = line.c_str() + at + strlen(key);
    char* end = nullptr;
    const long long value = strtoll(start, &end, 10);
    return end == start ? fallback : value;
}

}  // namespace

const nlohmann::json& LoggedRequest::fields() const {
    if (!parsed_ || parsed_line_ != line) {
        // No exceptions: a line cut short (the daemon is writing it) comes
        // back discarded.
        parsed_ = std::make_shared<const json>(json::parse(line, nullptr, false));
        parsed_line_ = line;
    }
    return *parsed_;
}

long long LoggedRequest::number(const std::string& field, long long fallback) const {
    return integer_member(fields(), field, fallback);
}

long long LoggedRequest::area_number(int area, const std::string& field, long long fallback) const {
    const json& all = fields();
    if (!all.is_object() || area < 0) return fallback;
    const auto areas = all.find("areas");
    if (areas == all.end() || !areas->is_array() || static_cast<size_t>(area) >= areas->size()) return fallback;
    return integer_member((*areas)[static_cast<size_t>(area)], field, fallback);
}

namespace {

// Appends the whole lines of `path` from byte `from` up to the size the file
// had when the read began (the daemon may be writing the rest). Returns the
// byte after the last whole line taken; a file shorter than `from` gives
// back `from` with nothing read, for the caller to notice.
unsigned long long read_lines_from(const std::string& path, unsigned long long from,
                                   std::vector<LoggedRequest>* all) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return from;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) <= from) return from;
    in.seekg(static_cast<std::streamoff>(from), std::ios::beg);
    std::string text(static_cast<size_t>(static_cast<unsigned long long>(size) - from), '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        LoggedRequest r;
        r.line = text.substr(start, end - start);
        r.request = leading_text(r.line, "\"request\":\"");
        r.result = leading_number(r.line, "\"result\":", 0);
        all->push_back(std::move(r));
        start = end + 1;
    }
    return from + start;
}

unsigned long long file_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    return size > 0 ? static_cast<unsigned long long>(size) : 0;
}

}  // namespace

std::vector<LoggedRequest> read_request_log(const std::string& root) {
    std::vector<LoggedRequest> all;
    read_lines_from(root + "/var/iav/requests.log", 0, &all);
    return all;
}

const std::vector<LoggedRequest>& RequestLogFollower::read() {
    if (file_size(path_) < consumed_) {
        all_.clear();
        consumed_ = 0;
    }
    consumed_ = read_lines_from(path_, consumed_, &all_);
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
    if (first < 1 || passes.size() < first + 2)
        return ::testing::AssertionFailure() << passes.size() << " passes are too few to measure from pass " << first;
    long long sum = 0;
    size_t gaps = 0;
    for (size_t i = first; i + 1 < passes.size(); i++, gaps++) {
        const long long gap = passes[i].number("t_ms") - passes[i - 1].number("t_ms");
        if (gap < period_ms / 2 || gap > period_ms * 3 / 2)
            return ::testing::AssertionFailure() << "gap " << i << " is " << gap << " ms, period " << period_ms;
        sum += gap;
    }
    const long long mean = sum / static_cast<long long>(gaps);
    if (mean < period_ms * 4 / 5 || mean > period_ms * 5 / 4)
        return ::testing::AssertionFailure() << "mean gap " << mean << " ms over " << gaps << ", period " << period_ms;
    return ::testing::AssertionSuccess();
}
