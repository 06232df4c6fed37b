// SPDX-License-Identifier: MIT
//
// Parser of the simulated driver's description file.
#include "platform/sim/sim_driver_config.h"

#include <cstring>

namespace {

// A request's number is its index in this table: request_by_name turns a name from a `fail` or
// `delay` line into that index, and sim_request_name turns it back into the name used in the log.
const char* const kRequestNames[kSimRequestCount] = {
    "open", "check_disable", "query_buf", "mmap", "stream_state", "stream_format",
    "set_overlay_insert",
};

// The line's words, up to a `#` comment.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == '#') break;
        // A newline is not listed because sim_parse_driver_config has already cut the text at each
        // one. A `#` ends the line even inside a word, so "a#b" keeps only "a".
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Decimal digits only: no sign, no base prefix, no overflow past `max`.
bool parse_number(const std::string& word, uint64_t max, uint64_t* value) {
    // More than 20 digits is refused outright, even when they are leading zeros, since UINT64_MAX
    // itself has 20 digits.
    if (word.empty() || word.size() > 20) return false;
    uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Checks before multiplying, so nothing wraps. With max 60000 and v 6000, digit 1 gives
        // (60000-1)/10 = 5999 < 6000 and is refused (60001), while digit 0 gives 6000, which is
        // not above 6000, and 60000 is accepted.
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

bool parse_u32(const std::string& word, uint32_t* value) {
    uint64_t v = 0;
    if (!parse_number(word, UINT32_MAX, &v)) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

int request_by_name(const std::string& name) {
    for (int i = 0; i < kSimRequestCount; ++i)
        if (name == kRequestNames[i]) return i;
    return -1;
}

// Applies one line's words to the config; on failure says why.
bool apply_line(const std::vector<std::string>& w, SimDriverConfig* config, std::string* why) {
    // `w` is never empty here: the caller skips lines without words.
    const std::string& key = w[0];
    if (key == "buffer_size") {
        if (w.size() != 2) { *why = "buffer_size takes one number"; return false; }
        if (!parse_u32(w[1], &config->buffer_size)) {
            *why = "buffer_size \"" + w[1] + "\" is not a number from 0 to 4294967295";
            return false;
        }
        return true;
    }
    if (key == "stream") {
        if (w.size() != 5) { *why = "stream takes ID STATE WIDTH HEIGHT"; return false; }
        SimStream s;
        if (!parse_u32(w[1], &s.id) || !parse_u32(w[2], &s.state) || !parse_u32(w[3], &s.width) ||
            !parse_u32(w[4], &s.height)) {
            *why = "stream values must be numbers from 0 to 4294967295";
            return false;
        }
        // A later line with the same ID replaces the earlier stream in place, so IDs stay unique
        // and sim_config_stream's first match is the only one.
        for (SimStream& old : config->streams) {
            if (old.id == s.id) { old = s; return true; }
        }
        config->streams.push_back(s);
        return true;
    }
    if (key == "fail") {
        if (w.size() != 2 && w.size() != 3) { *why = "fail takes REQUEST [AFTER]"; return false; }
        int request = request_by_name(w[1]);
        if (request < 0) {
            *why = "unknown request \"" + w[1] + "\"";
            return false;
        }
        // Without AFTER the count is 0. A later `fail` line for the same request overwrites both
        // fields.
        uint64_t after = 0;
        if (w.size() == 3 && !parse_number(w[2], UINT64_MAX, &after)) {
            *why = "fail count \"" + w[2] + "\" is not a number";
            return false;
        }
        config->fail[request].active = true;
        config->fail[request].after = after;
        return true;
    }
    if (key == "delay") {
        if (w.size() != 3) { *why = "delay takes REQUEST MILLISECONDS"; return false; }
        const int request = request_by_name(w[1]);
        if (request < 0) {
            *why = "unknown request \"" + w[1] + "\"";
            return false;
        }
        uint64_t ms = 0;
        if (!parse_number(w[2], 60000, &ms)) {
            *why = "delay \"" + w[2] + "\" is not a number of milliseconds from 0 to 60000";
            return false;
        }
        config->delay_ms[request] = static_cast<uint32_t>(ms);
        return true;
    }
    if (key == "strict") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) { *why = "strict takes on or off"; return false; }
        config->strict = w[1] == "on";
        return true;
    }
    if (key == "log") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) { *why = "log takes on or off"; return false; }
        config->log = w[1] == "on";
        return true;
    }
    *why = "unknown keyword \"" + key + "\"";
    return false;
}

}  // namespace

const char* sim_request_name(int request) {
    if (request < 0 || request >= kSimRequestCount) return "unknown";
    return kRequestNames[request];
}

SimStream sim_config_stream(const SimDriverConfig& config, uint32_t id) {
    // An ID no line described still answers: the stream is default-constructed and carries only
    // the asked-for ID.
    for (const SimStream& s : config.streams)
        if (s.id == id) return s;
    SimStream none;
    none.id = id;
    return none;
}

int sim_parse_driver_config(const std::string& text, SimDriverConfig* config, int* bad_line,
                            std::string* why) {
    // Lines are applied to a fresh config, so keywords left out keep their defaults. A bad line
    // returns before the copy at the end, leaving `*config` as it was.
    SimDriverConfig parsed;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        std::vector<std::string> words = split_words(text.substr(start, end - start));
        start = end + 1;
        if (words.empty()) continue;
        if (!apply_line(words, &parsed, why)) {
            *bad_line = number;
            return -1;
        }
    }
    *config = parsed;
    return 0;
}
