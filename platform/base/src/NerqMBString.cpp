/*
 * Stores and joins byte strings without any conversion; only the std::string constructor sets the
 * charset tag.
 */
#include <base/NerqMBString.h>

// A null pointer gives an empty string.
NerqMBString::NerqMBString(const char* text) : m_bytes(text ? text : "") {}

NerqMBString::NerqMBString(const char* bytes, std::size_t length) : m_bytes(bytes, length) {}

NerqMBString::NerqMBString(const std::string& bytes, int charset) : m_bytes(bytes), m_charset(charset) {}

// Only the bytes change; the charset tag is kept.
NerqMBString& NerqMBString::FromStd(const std::string& bytes)
{
    m_bytes = bytes;
    return *this;
}

NerqMBString& NerqMBString::operator+=(const NerqMBString& other)
{
    m_bytes += other.m_bytes;
    return *this;
}
