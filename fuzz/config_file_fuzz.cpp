// SPDX-License-Identifier: MIT
//
// Feeds arbitrary bytes to the configuration file's parser as a file's
// content. Besides the sanitizers' reports, it stops on any broken promise:
// - a text within the size limit is read, one past it is refused whole with
//   one line and leaves the configuration as it was;
// - at most 20 problem lines are said, then one line with the count; the
//   count returned is the number of problems;
// - every byte said is printable ASCII, each line ended by a newline, and a
//   line number said names a line of the text;
// - the same text reads alike, and the configuration it leaves, written
//   back, reads without a problem as itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config_file.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "broken promise: %s\n", what);
    abort();
}

struct Read {
    int problems = 0;
    StampConfig config{};
    std::string out;
};

// Reads `text` as a file's content, with what it says taken from stdout.
Read read_as_file(const std::string& text) {
    Read r;
    r.config = default_stamp_config();
    FILE* in = fmemopen(const_cast<char*>(text.empty() ? "" : text.data()), text.size(), "r");
    check(in != nullptr, "fmemopen");
    char* said = nullptr;
    size_t said_size = 0;
    FILE* out = open_memstream(&said, &said_size);
    check(out != nullptr, "open_memstream");
    FILE* real_stdout = stdout;
    stdout = out;
    r.problems = read_stamp_config(in, "stampel.conf", &r.config);
    stdout = real_stdout;
    fclose(out);
    fclose(in);
    r.out.assign(said, said_size);
    free(said);
    return r;
}

std::string written(const StampConfig& config) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    check(out != nullptr, "open_memstream");
    write_stamp_config(config, out);
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
}

int line_count(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

void check_said(const std::string& text, const Read& r) {
    check(r.out.empty() || r.out.back() == '\n', "every line said ends with a newline");
    int said_lines = 0;
    for (char c : r.out) {
        const unsigned char u = static_cast<unsigned char>(c);
        check(c == '\n' || (u >= 0x20 && u < 0x7f), "only printable ASCII is said");
        said_lines += c == '\n';
    }
    if (r.problems < 0) {
        check(said_lines == 1, "a refused file is one line");
        check(text.size() > kMaxConfigBytes, "only a file over the limit is refused");
        return;
    }
    check(text.size() <= kMaxConfigBytes, "a file over the limit is refused");
    const int shown = r.problems < kMaxProblemLines ? r.problems : kMaxProblemLines;
    check(said_lines == shown + (r.problems > kMaxProblemLines ? 1 : 0), "problems said, then one count line");
    const int lines = line_count(text);
    size_t at = 0;
    for (int i = 0; i < shown; ++i) {
        const size_t colon = r.out.find(':', at);
        check(r.out.compare(at, 13, "stampel.conf:") == 0 && colon == at + 12, "a problem names the file");
        const int number = atoi(r.out.c_str() + colon + 1);
        check(number >= 1 && number <= lines, "a problem names a line of the text");
        at = r.out.find('\n', at) + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs past the limit are tried as well, but no larger than needed.
    if (size > kMaxConfigBytes + 16) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Read first = read_as_file(text);
    check_said(text, first);
    if (first.problems < 0) {
        check(written(first.config) == written(default_stamp_config()), "a refused file leaves the defaults");
    }
    const Read again = read_as_file(text);
    check(again.problems == first.problems && again.out == first.out, "the same text reads alike");
    const std::string in_force = written(first.config);
    check(in_force == written(again.config), "the same text leaves the same configuration");
    const Read back = read_as_file(in_force);
    check(back.problems == 0, "the configuration in force reads without a problem");
    check(written(back.config) == in_force, "the configuration in force reads as itself");
    return 0;
}
