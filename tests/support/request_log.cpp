// SPDX-License-Identifier: MIT

#include "support/request_log.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// The number after "field": in `text` (from `from` to `to`), or `fallback`.
// A plain search: the log is read while the daemon writes it, often many
// times a second, and must be parsed far faster than it grows.
long long find_number(const std::string& text, const std::string& field, long long fallback, size_t from = 0,
                      size_t to = std::string::npos) {
    const std::string key = "\"" + field + "\":";
    size_t at = text.find(key, from);
    if (at == std::string::npos || at >= to) return fallback;
    at += key.size();
    while (at < text.size() && text[at] == ' ') ++at;
    const char* start = text.c_str() + at;
    char* end = nullptr;
    const long long value = strtoll(start, &end, 10);
    return end == start ? fallback : value;
}

std::string find_text(const std::string& text, const std::string& field) {
    const std::string key = "\"" + field + "\":\"";
    const size_t at = text.find(key);
    if (at == std::string::npos) return std::string();
    const size_t start = at + key.size();
    const size_t end = text.find('"', start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

}  // namespace

long long LoggedRequest::number(const std::string& field, long long fallback) const {
    // Top-level fields come before the area list.
    return find_number(line, field, fallback, 0, line.find("\"areas\""));
}

long long LoggedRequest::area_number(int area, const std::string& field, long long fallback) const {
    size_t pos = line.find("\"areas\"");
    if (pos == std::string::npos) return fallback;
    // Areas are flat objects in order; step over `area` closing braces.
    pos = line.find('{', pos);
    for (int i = 0; i < area && pos != std::string::npos; i++) pos = line.find('{', line.find('}', pos));
    if (pos == std::string::npos) return fallback;
    return find_number(line, field, fallback, pos, line.find('}', pos));
}

std::vector<LoggedRequest> read_request_log(const std::string& root) {
    std::vector<LoggedRequest> all;
    std::ifstream in(root + "/var/iav/requests.log", std::ios::binary);
    if (!in) return all;
    // Only what the file held when the read began, and only whole lines:
    // the daemon may be writing the rest.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) in.read(&text[0], size);
    text.resize(static_cast<size_t>(in.gcount()));
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        LoggedRequest r;
        r.line = text.substr(start, end - start);
        r.request = find_text(r.line, "request");
        r.result = find_number(r.line, "result", 0);
        all.push_back(std::move(r));
        start = end + 1;
    }
    return all;
}

std::vector<LoggedRequest> requests_named(const std::vector<LoggedRequest>& all, const std::string& name) {
    std::vector<LoggedRequest> out;
    for (const LoggedRequest& r : all)
        if (r.request == name) out.push_back(r);
    return out;
}
