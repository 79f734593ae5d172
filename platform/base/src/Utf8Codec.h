// Conversions between UTF-8 bytes and UTF-16 code units. Malformed input
// (bad or overlong sequences, encoded surrogates, lone surrogates) becomes
// U+FFFD so that a conversion never fails and never drops the rest.
#pragma once

#include <string>

std::u16string Utf8ToUtf16(const std::string& bytes);
std::string Utf16ToUtf8(const std::u16string& text);
