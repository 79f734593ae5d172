// Parsing JSON held in memory, and reading its values with their type and
// range checked first: RapidJSON only asserts on a wrong type in debug
// builds, so every value taken from outside bytes goes through these.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace GLTF {

// Parses `length` bytes of UTF-8 text (no terminating zero needed). Padding
// after the value (blanks or zero bytes, as tile containers add) is allowed.
// The parser works without recursion, so deeply nested text cannot exhaust
// the stack. False with the reason when the text is not JSON.
bool parseJson(const char* text, std::size_t length, rapidjson::Document& document, std::string& error);

// The member `key` of `value`, or null when `value` is not an object or has
// no such member.
const rapidjson::Value* jsonMember(const rapidjson::Value* value, const char* key);
// The array element, or null when `value` is not an array or index is past its end.
const rapidjson::Value* jsonElement(const rapidjson::Value* value, std::size_t index);

// A number that is a whole number between min and max (a JSON integer, or a
// decimal with no fraction); nothing otherwise.
std::optional<std::int64_t> jsonInteger(const rapidjson::Value* value, std::int64_t min, std::int64_t max);
// Any finite number.
std::optional<double> jsonNumber(const rapidjson::Value* value);
// A text.
std::optional<std::string> jsonString(const rapidjson::Value* value);
// Number of elements of an array, 0 for anything else.
std::size_t jsonArraySize(const rapidjson::Value* value);

}  // namespace GLTF
