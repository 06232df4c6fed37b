// SPDX-License-Identifier: MIT
//
// Walking a JSON text where it lies, without building it: the members of an
// object and the elements of an array are handed out as spans of the text,
// each checked as it is passed over, and nothing is allocated. The request
// log's readers poll a log that grows by hundreds of lines a second and look
// at each line in the buffer it was read into.
//
// Every value passed over is checked as strictly as a JSON parser checks it
// (string escapes, UTF-8, number syntax), so that "a member of a well-formed
// object" means the same here as for any JSON library. Containers nested
// deeper than kJsonMaxDepth count as malformed.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kJsonMaxDepth = 256;

// Hands out the members of one JSON object in order. The text must be
// exactly one object (white space around it aside); a member that is not
// well formed, or anything after the closing brace, ends the walk with
// well_formed() false.
class JsonMembers {
public:
    explicit JsonMembers(std::string_view object);
    // The next member: its key as written between the quotes (escapes are not
    // decoded; the log writes its keys without any) and its value's text.
    bool next(std::string_view* key, std::string_view* value);
    // Once next() returned false: whether the walk got past the closing brace
    // with nothing but white space after it.
    bool well_formed() const { return state_ == State::kDone; }

private:
    enum class State { kFirst, kMore, kDone, kBroken };
    const char* at_;
    const char* end_;
    State state_;
};

// The same for the elements of one JSON array.
class JsonElements {
public:
    explicit JsonElements(std::string_view array);
    bool next(std::string_view* value);
    bool well_formed() const { return state_ == State::kDone; }

private:
    enum class State { kFirst, kMore, kDone, kBroken };
    const char* at_;
    const char* end_;
    State state_;
};

// Whether `text` is exactly one well-formed JSON object.
bool json_is_object(std::string_view text);

// The value of member `key` of `object` (the last one when the key repeats,
// as JSON libraries keep it); false when the key is absent or the object is
// not well formed to its end.
bool json_member(std::string_view object, std::string_view key, std::string_view* value);

// A value that is an integer (no fraction, no exponent) within 64 bits signed.
bool json_integer(std::string_view value, int64_t* number);

// A string value without escapes: the characters between its quotes.
bool json_plain_string(std::string_view value, std::string_view* text);
