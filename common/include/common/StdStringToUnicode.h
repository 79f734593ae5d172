// Turns UTF-8 text from the standard library (JSON texts, file names) into the
// program's wide string.
#pragma once

#include <base/NerqUnicodeString.h>

#include <string>

NerqUnicodeString StdStringToUnicode(const std::string& text);
