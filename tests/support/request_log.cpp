// SPDX-License-Identifier: MIT

#include "support/request_log.h"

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

std::vector<LoggedRequest> read_request_log(const std::string& root) {
    std::vector<LoggedRequest> all;
    std::ifstream in(root + "/var/iav/requests.log");
    std::string line;
    while (std::getline(in, line)) {
        LoggedRequest r;
        r.line = line;
        const json& fields = r.fields();
        if (fields.is_object()) {
            const auto name = fields.find("request");
            if (name != fields.end() && name->is_string()) r.request = name->get<std::string>();
        }
        r.result = r.number("result", 0);
        all.push_back(std::move(r));
    }
    return all;
}

std::vector<LoggedRequest> requests_named(const std::vector<LoggedRequest>& all, const std::string& name) {
    std::vector<LoggedRequest> out;
    for (const LoggedRequest& r : all)
        if (r.request == name) out.push_back(r);
    return out;
}
