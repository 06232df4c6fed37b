// SPDX-License-Identifier: MIT

#include "json_walk.h"

namespace {

// Only the four white-space characters JSON allows count; any other byte between tokens makes the
// text malformed.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* skip_space(const char* p, const char* end) {
    while (p < end && is_space(*p)) ++p;
    return p;
}

const char* skip_digits(const char* p, const char* end) {
    while (p < end && *p >= '0' && *p <= '9') ++p;
    return p;
}

// The four hex digits of a \u escape, from `*p` on.
bool read_hex4(const char** p, const char* end, unsigned* unit) {
    // With fewer than four bytes left it fails; `*p` moves only after all four digits are read, so
    // it stays put when a digit is bad.
    if (end - *p < 4) return false;
    *unit = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = (*p)[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return false;
        *unit = *unit << 4 | digit;
    }
    *p += 4;
    return true;
}

// Past one UTF-8 sequence of two to four bytes; nullptr when it is cut,
// overlong, a surrogate or above U+10FFFF.
const char* skip_utf8(const char* p, const char* end) {
    const unsigned char lead = static_cast<unsigned char>(*p);
    int more = 0;        // continuation bytes after the lead
    unsigned least = 0;  // the least code point that needs them
    // Leads C0 and C1 could only encode code points below 0x80, and bytes 0x80 to 0xBF or from F5
    // up never start a sequence, so all of these fall to the else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        least = 0x10000;
    } else {
        return nullptr;
    }
    // The lead keeps its low 6 - more bits: for E2 82 AC the code is 0x2, then 0x82, then 0x20AC,
    // which is at least 0x800 and is accepted.
    unsigned code = lead & (0x3Fu >> more);
    if (end - p <= more) return nullptr;
    for (int i = 1; i <= more; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if ((c & 0xC0) != 0x80) return nullptr;
        code = code << 6 | (c & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below 0x800, and fails as overlong; ED A0 80 decodes to 0xD800 and
    // fails as a surrogate.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return nullptr;
    return p + more + 1;
}

// Past the string whose opening quote is at `p`; nullptr when it is not well
// formed. `*escaped` is set when it holds an escape.
const char* skip_string(const char* p, const char* end, bool* escaped) {
    for (++p; p < end;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') return p + 1;
        // Raw control bytes must be escaped inside a JSON string; 0x7F is let through.
        if (c < 0x20) return nullptr;
        if (c >= 0x80) {
            p = skip_utf8(p, end);
            if (p == nullptr) return nullptr;
            continue;
        }
        if (c != '\\') {
            ++p;
            continue;
        }
        *escaped = true;
        if (++p == end) return nullptr;
        const char kind = *p++;
        if (kind == '"' || kind == '\\' || kind == '/' || kind == 'b' || kind == 'f' || kind == 'n' || kind == 'r' ||
            kind == 't')
            continue;
        unsigned unit = 0;
        if (kind != 'u' || !read_hex4(&p, end, &unit)) return nullptr;
        // UTF-16 halves come in pairs, the high one first.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return nullptr;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return nullptr;
            p += 2;
            if (!read_hex4(&p, end, &unit) || unit < 0xDC00 || unit > 0xDFFF) return nullptr;
        }
    }
    return nullptr;
}

const char* skip_number(const char* p, const char* end) {
    if (p < end && *p == '-') ++p;
    if (p == end || *p < '0' || *p > '9') return nullptr;
    // A leading zero stands alone: for 012 only the 0 is taken, and the caller then fails on the 1
    // where it expects a comma, bracket or end.
    p = *p == '0' ? p + 1 : skip_digits(p, end);
    if (p < end && *p == '.') {
        const char* digits = p + 1;
        p = skip_digits(digits, end);
        if (p == digits) return nullptr;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        const char* digits = p;
        p = skip_digits(digits, end);
        if (p == digits) return nullptr;
    }
    return p;
}

const char* skip_word(const char* p, const char* end, std::string_view word) {
    // Matches the word only as a prefix: for truex it returns the position of the x, which the
    // enclosing container or the trailing check then rejects.
    if (std::string_view(p, size_t(end - p)).substr(0, word.size()) != word) return nullptr;
    return p + word.size();
}

// kItem: one member or element passed; kClosed: the closing bracket passed; kBroken: malformed
// there, with `*at` left unchanged.
enum class Step { kItem, kClosed, kBroken };

const char* skip_value(const char* p, const char* end, int depth);

// One member of an object being walked: `*at` is just past the opening brace
// (`first`) or past the member before. Moves `*at` past the member, or past
// the closing brace.
Step member_step(const char** at, const char* end, bool first, int depth, std::string_view* key,
                 std::string_view* value) {
    const char* p = skip_space(*at, end);
    // A closing brace is taken before any comma, so {} closes on the first step; after a comma a
    // key must follow, so {"a":1,} is broken.
    if (p < end && *p == '}') {
        *at = p + 1;
        return Step::kClosed;
    }
    if (!first) {
        if (p == end || *p != ',') return Step::kBroken;
        p = skip_space(p + 1, end);
    }
    if (p == end || *p != '"') return Step::kBroken;
    bool escaped = false;
    // The key's escape flag is ignored: `*key` spans from just after the opening quote to just
    // before the closing one, escapes as written.
    const char* key_end = skip_string(p, end, &escaped);
    if (key_end == nullptr) return Step::kBroken;
    *key = std::string_view(p + 1, size_t(key_end - p - 2));
    p = skip_space(key_end, end);
    if (p == end || *p != ':') return Step::kBroken;
    p = skip_space(p + 1, end);
    const char* value_end = skip_value(p, end, depth);
    if (value_end == nullptr) return Step::kBroken;
    *value = std::string_view(p, size_t(value_end - p));
    *at = value_end;
    return Step::kItem;
}

// Like member_step without a key; a trailing comma as in [1,] reaches skip_value at the bracket
// and fails there as a number.
Step element_step(const char** at, const char* end, bool first, int depth, std::string_view* value) {
    const char* p = skip_space(*at, end);
    if (p < end && *p == ']') {
        *at = p + 1;
        return Step::kClosed;
    }
    if (!first) {
        if (p == end || *p != ',') return Step::kBroken;
        p = skip_space(p + 1, end);
    }
    const char* value_end = skip_value(p, end, depth);
    if (value_end == nullptr) return Step::kBroken;
    *value = std::string_view(p, size_t(value_end - p));
    *at = value_end;
    return Step::kItem;
}

// Past the value that begins at `p`, which sits inside `depth` containers.
const char* skip_value(const char* p, const char* end, int depth) {
    if (p == end) return nullptr;
    bool escaped = false;
    switch (*p) {
    case '"': return skip_string(p, end, &escaped);
    case 't': return skip_word(p, end, "true");
    case 'f': return skip_word(p, end, "false");
    case 'n': return skip_word(p, end, "null");
    case '{':
    case '[': {
        // The walked text's own container counts as depth 1, so the 257th nested level is refused,
        // which also bounds the recursion.
        if (depth >= kJsonMaxDepth) return nullptr;
        const bool object = *p == '{';
        const char* at = p + 1;
        std::string_view key, value;
        for (bool first = true;; first = false) {
            const Step step = object ? member_step(&at, end, first, depth + 1, &key, &value)
                                     : element_step(&at, end, first, depth + 1, &value);
            if (step == Step::kClosed) return at;
            if (step == Step::kBroken) return nullptr;
        }
    }
    // Anything that starts no string, word or container is tried as a number, so a stray comma or
    // bracket fails here.
    default: return skip_number(p, end);
    }
}

// Where a walk of a whole text starts: just past its opening `open`.
const char* opening(std::string_view text, char open) {
    const char* p = skip_space(text.data(), text.data() + text.size());
    return p < text.data() + text.size() && *p == open ? p + 1 : nullptr;
}

}  // namespace

// A text that does not open with a brace starts the walk broken, so next() returns false at once
// and well_formed() is false.
JsonMembers::JsonMembers(std::string_view object)
    : at_(opening(object, '{')), end_(object.data() + object.size()), state_(at_ ? State::kFirst : State::kBroken) {}

bool JsonMembers::next(std::string_view* key, std::string_view* value) {
    if (state_ != State::kFirst && state_ != State::kMore) return false;
    const Step step = member_step(&at_, end_, state_ == State::kFirst, 1, key, value);
    if (step == Step::kItem) {
        state_ = State::kMore;
        return true;
    }
    // Done only when the closing brace is followed by nothing but white space: {} x ends broken.
    state_ = step == Step::kClosed && skip_space(at_, end_) == end_ ? State::kDone : State::kBroken;
    return false;
}

JsonElements::JsonElements(std::string_view array)
    : at_(opening(array, '[')), end_(array.data() + array.size()), state_(at_ ? State::kFirst : State::kBroken) {}

bool JsonElements::next(std::string_view* value) {
    if (state_ != State::kFirst && state_ != State::kMore) return false;
    const Step step = element_step(&at_, end_, state_ == State::kFirst, 1, value);
    if (step == Step::kItem) {
        state_ = State::kMore;
        return true;
    }
    state_ = step == Step::kClosed && skip_space(at_, end_) == end_ ? State::kDone : State::kBroken;
    return false;
}

bool json_is_object(std::string_view text) {
    JsonMembers walk(text);
    std::string_view key, value;
    while (walk.next(&key, &value)) {
    }
    return walk.well_formed();
}

bool json_member(std::string_view object, std::string_view key, std::string_view* value) {
    JsonMembers walk(object);
    std::string_view k, v;
    bool found = false;
    // The walk goes on after a match, so a later repeat of the key replaces the value and the rest
    // of the object is still checked; an escaped spelling of `key` does not match.
    while (walk.next(&k, &v)) {
        if (k != key) continue;
        *value = v;
        found = true;
    }
    return found && walk.well_formed();
}

bool json_integer(std::string_view value, int64_t* number) {
    const char* p = value.data();
    const char* end = p + value.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    // Rejects an empty text, a lone minus, any non-digit (so fractions and exponents) and leading
    // zeros: 0 and -0 pass, 01 fails.
    if (p == end || skip_digits(p, end) != end || (*p == '0' && end - p > 1)) return false;
    // Magnitudes up to 2^63, the most a negative number may have.
    constexpr uint64_t kLimit = uint64_t(1) << 63;
    uint64_t magnitude = 0;
    for (; p < end; ++p) {
        const uint64_t digit = uint64_t(*p - '0');
        // Checked before multiplying, so the magnitude never passes kLimit: after
        // 922337203685477580 the digit 8 gives exactly 2^63 and passes, 9 fails.
        if (magnitude > (kLimit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // 2^63 fits only as a negative; the negation below is done in unsigned arithmetic, so
    // -9223372036854775808 comes out as INT64_MIN.
    if (!negative && magnitude == kLimit) return false;
    *number = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

bool json_plain_string(std::string_view value, std::string_view* text) {
    const char* end = value.data() + value.size();
    bool escaped = false;
    // The string must end exactly at the end of `value`, so "a"b fails, and any escape makes it
    // not plain.
    if (value.empty() || value.front() != '"' || skip_string(value.data(), end, &escaped) != end || escaped)
        return false;
    *text = value.substr(1, value.size() - 2);
    return true;
}
