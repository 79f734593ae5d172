// Checked JSON reading.
#include <gltf/JsonRead.h>

#include <rapidjson/error/en.h>

#include <cmath>

namespace GLTF {

// Returns false on failure, with error holding the byte offset and message, and the document set
// to null so a caller that ignores the result sees no partial tree.
bool parseJson(const char* text, std::size_t length, rapidjson::Document& document, std::string& error) {
  // Padding of tile containers may be zero bytes: the text ends before them.
  std::size_t end = length;
  while (end > 0 && text[end - 1] == '\0') --end;
  // Iterative parsing bounds stack use on deeply nested input; stop-when-done accepts text after
  // the first complete value. Example: "{}\0\0" of length 4 parses as the two bytes "{}".
  document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(text, end);
  if (document.HasParseError()) {
    error = std::string("JSON does not parse at byte ") + std::to_string(document.GetErrorOffset()) + ": " +
            rapidjson::GetParseError_En(document.GetParseError());
    document.SetNull();
    return false;
  }
  return true;
}

// Null or non-object input gives null, so calls can be chained without checks in between.
const rapidjson::Value* jsonMember(const rapidjson::Value* value, const char* key) {
  if (value == nullptr || !value->IsObject()) return nullptr;
  const auto found = value->FindMember(key);
  return found == value->MemberEnd() ? nullptr : &found->value;
}

const rapidjson::Value* jsonElement(const rapidjson::Value* value, std::size_t index) {
  if (value == nullptr || !value->IsArray() || index >= value->Size()) return nullptr;
  return &(*value)[static_cast<rapidjson::SizeType>(index)];
}

// Accepts a value within min and max inclusive, including a whole double such as 3.0; rejects 3.5,
// non-finite values, non-numbers and null.
std::optional<std::int64_t> jsonInteger(const rapidjson::Value* value, std::int64_t min, std::int64_t max) {
  if (value == nullptr || !value->IsNumber()) return std::nullopt;
  if (value->IsInt64()) {
    const std::int64_t v = value->GetInt64();
    if (v < min || v > max) return std::nullopt;
    return v;
  }
  if (value->IsUint64()) {
    // Above INT64_MAX: out of every range these readers use.
    return std::nullopt;
  }
  const double d = value->GetDouble();
  if (!std::isfinite(d) || d != std::floor(d) || d < double(min) || d > double(max)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

std::optional<double> jsonNumber(const rapidjson::Value* value) {
  if (value == nullptr || !value->IsNumber()) return std::nullopt;
  const double d = value->GetDouble();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<std::string> jsonString(const rapidjson::Value* value) {
  if (value == nullptr || !value->IsString()) return std::nullopt;
  return std::string(value->GetString(), value->GetStringLength());
}

// Null or non-array counts as 0.
std::size_t jsonArraySize(const rapidjson::Value* value) {
  return value != nullptr && value->IsArray() ? value->Size() : 0;
}

}  // namespace GLTF
