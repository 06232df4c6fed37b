// SPDX-License-Identifier: MIT
//
// Feeds arbitrary text to the parser of the simulated driver's description
// (the file that stands for the driver node). Besides the sanitizers'
// reports, it stops on any broken promise of the parser:
// - it returns 0 or -1, and the same text always parses alike;
// - a refused text names a line that exists (1-based) and says why; the
//   lines before it parse, and that line alone is refused for the same
//   reason;
// - an accepted text gives each stream ID one line, delays of at most 60000
//   ms and no fail count without its rule, takes every number from a word of
//   the text (no value wrapped or cut), and the description written back as
//   text parses to the same description.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/sim/sim_driver_config.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "broken promise: %s\n", what);
    abort();
}

struct Parsed {
    int result = 0;
    SimDriverConfig config;
    int bad_line = 0;
    std::string why;
};

Parsed parse(const std::string& text) {
    Parsed p;
    p.result = sim_parse_driver_config(text, &p.config, &p.bad_line, &p.why);
    return p;
}

bool same_config(const SimDriverConfig& a, const SimDriverConfig& b) {
    if (a.buffer_size != b.buffer_size || a.streams.size() != b.streams.size()) return false;
    for (size_t i = 0; i < a.streams.size(); ++i) {
        const SimStream& x = a.streams[i];
        const SimStream& y = b.streams[i];
        if (x.id != y.id || x.state != y.state || x.width != y.width || x.height != y.height) return false;
    }
    for (int r = 0; r < kSimRequestCount; ++r) {
        if (a.fail[r].active != b.fail[r].active || a.fail[r].after != b.fail[r].after) return false;
        if (a.delay_ms[r] != b.delay_ms[r]) return false;
    }
    return true;
}

bool same(const Parsed& a, const Parsed& b) {
    if (a.result != b.result) return false;
    if (a.result != 0) return a.bad_line == b.bad_line && a.why == b.why;
    return same_config(a.config, b.config);
}

// Lines as the parser counts them: pieces ended by a newline or by the end
// of the text.
int line_count(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::string line_at(const std::string& text, int number) {
    size_t start = 0;
    for (int n = 1; n < number; ++n) start = text.find('\n', start) + 1;
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

size_t start_of_line(const std::string& text, int number) {
    size_t start = 0;
    for (int n = 1; n < number; ++n) start = text.find('\n', start) + 1;
    return start;
}

// Every word of the text that is a decimal number, written without leading
// zeros: each number of an accepted description must be one of them.
std::set<std::string> numbers_in(const std::string& text) {
    std::set<std::string> numbers;
    std::string word;
    bool comment = false;
    auto end_word = [&] {
        if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
            const size_t first = word.find_first_not_of('0');
            numbers.insert(first == std::string::npos ? "0" : word.substr(first));
        }
        word.clear();
    };
    for (char c : text) {
        if (c == '\n') comment = false;
        if (c == '#') comment = true;
        if (comment || c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n') end_word();
        else word += c;
    }
    end_word();
    return numbers;
}

// The description as the lines of the file that says it.
std::string as_text(const SimDriverConfig& config) {
    std::string text = "buffer_size " + std::to_string(config.buffer_size) + "\n";
    for (const SimStream& s : config.streams) {
        text += "stream " + std::to_string(s.id) + " " + std::to_string(s.state) + " " + std::to_string(s.width) +
                " " + std::to_string(s.height) + "\n";
    }
    for (int r = 0; r < kSimRequestCount; ++r) {
        if (config.fail[r].active)
            text += std::string("fail ") + sim_request_name(r) + " " + std::to_string(config.fail[r].after) + "\n";
        text += std::string("delay ") + sim_request_name(r) + " " + std::to_string(config.delay_ms[r]) + "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Parsed first = parse(text);
    check(first.result == 0 || first.result == -1, "the parser returns 0 or -1");
    check(same(parse(text), first), "the same text parses alike");

    if (first.result != 0) {
        check(first.bad_line >= 1 && first.bad_line <= line_count(text), "a refused text names one of its lines");
        check(!first.why.empty(), "a refused text says why");
        check(parse(text.substr(0, start_of_line(text, first.bad_line))).result == 0,
              "the lines before the refused one parse");
        const Parsed alone = parse(line_at(text, first.bad_line));
        check(alone.result == -1 && alone.bad_line == 1 && alone.why == first.why,
              "the refused line alone is refused for the same reason");
        return 0;
    }

    const SimDriverConfig& config = first.config;
    check(config.streams.size() <= static_cast<size_t>(line_count(text)), "a stream comes from a line");
    for (size_t i = 0; i < config.streams.size(); ++i) {
        for (size_t j = i + 1; j < config.streams.size(); ++j)
            check(config.streams[i].id != config.streams[j].id, "each stream ID has one line");
        check(sim_config_stream(config, config.streams[i].id).state == config.streams[i].state,
              "a stream's line answers for its ID");
    }
    for (int r = 0; r < kSimRequestCount; ++r) {
        check(config.delay_ms[r] <= 60000, "a delay is at most 60000 ms");
        check(config.fail[r].active || config.fail[r].after == 0, "a fail count comes with its rule");
    }
    const std::set<std::string> numbers = numbers_in(text);
    auto written = [&](uint64_t value) { return numbers.count(std::to_string(value)) == 1; };
    check(config.buffer_size == kSimDefaultBufferSize || written(config.buffer_size),
          "the buffer size is one the text says");
    for (const SimStream& s : config.streams) {
        check(written(s.id) && written(s.state) && written(s.width) && written(s.height),
              "a stream's numbers are ones the text says");
    }
    for (int r = 0; r < kSimRequestCount; ++r) {
        check(config.fail[r].after == 0 || written(config.fail[r].after), "a fail count is one the text says");
        check(config.delay_ms[r] == 0 || written(config.delay_ms[r]), "a delay is one the text says");
    }
    const Parsed again = parse(as_text(config));
    check(again.result == 0 && same_config(again.config, config), "the description written back parses alike");
    return 0;
}
