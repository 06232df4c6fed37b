// SPDX-License-Identifier: MIT

#include "json_value.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Caps nesting so a deeply nested text fails instead of recursing without limit.
constexpr int kMaxDepth = 32;

// Holds a reference to the text, which must outlive the reader; pos is the next unread byte.
struct Reader {
    const std::string& s;
    size_t pos = 0;

    // Exactly the four white space characters that JSON allows.
    void skip_space() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
            ++pos;
    }
    // Skips white space first, so callers need not; the character is consumed only when it
    // matches.
    bool eat(char c) {
        skip_space();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Does not skip white space and checks only the word itself; value() has skipped it already.
    bool literal(const char* word) {
        size_t n = 0;
        while (word[n]) ++n;
        if (s.compare(pos, n, word) != 0) return false;
        pos += n;
        return true;
    }

    // Decodes escapes into `out`; a raw control byte below 0x20 or text that ends before the
    // closing quote fails.
    bool string(std::string* out) {
        if (!eat('"')) return false;
        out->clear();
        while (pos < s.size()) {
            char c = s[pos++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (pos >= s.size()) return false;
            char e = s[pos++];
            switch (e) {
            case '"': case '\\': case '/': *out += e; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'u': {
                if (pos + 4 > s.size()) return false;
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    char h = s[pos++];
                    code <<= 4;
                    if (h >= '0' && h <= '9') code |= static_cast<unsigned>(h - '0');
                    else if (h >= 'a' && h <= 'f') code |= static_cast<unsigned>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F') code |= static_cast<unsigned>(h - 'A' + 10);
                    else return false;
                }
                // The log escapes control characters only; anything wider is
                // kept as a replacement mark.
                *out += code < 0x80 ? static_cast<char>(code) : '?';
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // At least one integer digit is required after an optional minus; fraction and exponent digits
    // are then taken as far as they go.
    bool number(JsonValue* out) {
        size_t start = pos;
        if (pos < s.size() && s[pos] == '-') ++pos;
        size_t digits = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        if (pos == digits) return false;
        bool integral = true;
        if (pos < s.size() && (s[pos] == '.' || s[pos] == 'e' || s[pos] == 'E')) {
            integral = false;
            if (s[pos] == '.') {
                ++pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
            }
            if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
                ++pos;
                if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
            }
        }
        std::string word = s.substr(start, pos - start);
        out->kind = JsonValue::kNumber;
        // The double is always set; the 64-bit integer only for integral text, so large integers
        // keep full precision.
        out->number = strtod(word.c_str(), nullptr);
        if (integral) {
            // errno is cleared because strtoll sets it only on failure: "9223372036854775808"
            // overflows, sets ERANGE, and so is marked not integral, though `number` still holds
            // its double.
            errno = 0;
            long long v = strtoll(word.c_str(), nullptr, 10);
            out->integral = errno == 0;
            out->integer = v;
        }
        return true;
    }

    bool value(JsonValue* out, int depth) {
        if (depth > kMaxDepth) return false;
        skip_space();
        if (pos >= s.size()) return false;
        // The first character chooses the kind; anything that is not a string, object, array or
        // literal is tried as a number.
        char c = s[pos];
        if (c == '"') {
            out->kind = JsonValue::kString;
            return string(&out->text);
        }
        if (c == '{') {
            ++pos;
            out->kind = JsonValue::kObject;
            // An empty object; otherwise members follow, separated by commas.
            if (eat('}')) return true;
            do {
                std::pair<std::string, JsonValue> member;
                skip_space();
                if (!string(&member.first) || !eat(':') || !value(&member.second, depth + 1)) return false;
                // Duplicate names are all kept in order; find returns the first.
                out->members.push_back(std::move(member));
            } while (eat(','));
            return eat('}');
        }
        if (c == '[') {
            ++pos;
            out->kind = JsonValue::kArray;
            if (eat(']')) return true;
            do {
                JsonValue item;
                if (!value(&item, depth + 1)) return false;
                out->items.push_back(std::move(item));
            } while (eat(','));
            return eat(']');
        }
        if (literal("true")) { out->kind = JsonValue::kBool; out->boolean = true; return true; }
        // `boolean` is left at its default false, relying on `out` being a fresh value, as every
        // caller here passes one.
        if (literal("false")) { out->kind = JsonValue::kBool; return true; }
        if (literal("null")) { out->kind = JsonValue::kNull; return true; }
        return number(out);
    }
};

}  // namespace

const JsonValue* JsonValue::find(const char* name) const {
    if (kind != kObject) return nullptr;
    // A linear search; the first member with the name wins.
    for (const auto& m : members)
        if (m.first == name) return &m.second;
    return nullptr;
}

int json_parse(const std::string& text, JsonValue* out) {
    Reader r{text};
    // Parses into a local so that `out` is untouched when the text is bad.
    JsonValue v;
    if (!r.value(&v, 0)) return -1;
    r.skip_space();
    // Anything after the value apart from white space makes the whole text bad.
    if (r.pos != text.size()) return -1;
    *out = std::move(v);
    return 0;
}

bool json_get_int(const JsonValue& object, const char* name, int64_t min, int64_t max, int64_t* value) {
    const JsonValue* v = object.find(name);
    // A number written with a fraction or exponent, such as 3.0, is not integral and so is
    // refused.
    if (v == nullptr || v->kind != JsonValue::kNumber || !v->integral) return false;
    if (v->integer < min || v->integer > max) return false;
    *value = v->integer;
    return true;
}
