// Names reach the JSON as UTF-8 even when a model file carried other bytes.
#pragma once

#include <string>

namespace GLTF {

// The text with every byte sequence that is not well-formed UTF-8 replaced
// by U+FFFD; well-formed text comes back unchanged.
std::string validUtf8(const std::string& text);

}  // namespace GLTF
