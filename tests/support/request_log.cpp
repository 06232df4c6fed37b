// SPDX-License-Identifier: MIT

#include "support/request_log.h"

#include <fstream>
#include <regex>

namespace {

long long find_number(const std::string& text, const std::string& field, long long fallback) {
    std::regex re("\"" + field + "\"\\s*:\\s*(-?[0-9]+)");
    std::smatch m;
    if (std::regex_search(text, m, re)) return std::stoll(m[1].str());
    return fallback;
}

}  // namespace

long long LoggedRequest::number(const std::string& field, long long fallback) const {
    // Top-level fields come before the area list.
    size_t areas = line.find("\"areas\"");
    return find_number(areas == std::string::npos ? line : line.substr(0, areas), field, fallback);
}

long long LoggedRequest::area_number(int area, const std::string& field, long long fallback) const {
    size_t pos = line.find("\"areas\"");
    if (pos == std::string::npos) return fallback;
    // Areas are flat objects in order; step over `area` closing braces.
    pos = line.find('{', pos);
    for (int i = 0; i < area && pos != std::string::npos; i++) pos = line.find('{', line.find('}', pos));
    if (pos == std::string::npos) return fallback;
    size_t end = line.find('}', pos);
    return find_number(line.substr(pos, end - pos), field, fallback);
}

std::vector<LoggedRequest> read_request_log(const std::string& root) {
    std::vector<LoggedRequest> all;
    std::ifstream in(root + "/var/iav/requests.log");
    std::string line;
    std::regex name_re("\"request\"\\s*:\\s*\"([a-z_]+)\"");
    while (std::getline(in, line)) {
        LoggedRequest r;
        r.line = line;
        std::smatch m;
        if (std::regex_search(line, m, name_re)) r.request = m[1].str();
        r.result = find_number(line, "result", 0);
        all.push_back(r);
    }
    return all;
}

std::vector<LoggedRequest> requests_named(const std::vector<LoggedRequest>& all, const std::string& name) {
    std::vector<LoggedRequest> out;
    for (const LoggedRequest& r : all)
        if (r.request == name) out.push_back(r);
    return out;
}
