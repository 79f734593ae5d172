/*
 * Decodes the bytes as multibyte text through NerqMBString into Unicode.
 */
#include <common/StdStringToUnicode.h>

NerqUnicodeString StdStringToUnicode(const std::string& text)
{
    NerqMBString bytes;
    bytes.FromStd(text);
    NerqUnicodeString result;
    result.FromMBString(bytes);
    return result;
}
