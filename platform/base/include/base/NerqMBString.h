// Multibyte string of the maker's base library: a byte string tagged with its
// character set. The local 8-bit code page on Linux is UTF-8, so every charset
// value means UTF-8 bytes here; 250 is the maker's code for UTF-8.
#pragma once

#include <cstddef>
#include <string>

class NerqMBString {
public:
    // The maker's character-set code for UTF-8, the default of every conversion.
    static constexpr int UTF8 = 250;

    NerqMBString() = default;
    NerqMBString(const char* text);
    NerqMBString(const char* bytes, std::size_t length);
    explicit NerqMBString(const std::string& bytes, int charset = UTF8);

    NerqMBString& FromStd(const std::string& bytes);
    const std::string& ToStd() const { return m_bytes; }
    const char* Cstr() const { return m_bytes.c_str(); }

    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Empty() { m_bytes.clear(); }

    int GetCharset() const { return m_charset; }
    void SetCharset(int charset) { m_charset = charset; }

    NerqMBString& operator+=(const NerqMBString& other);

    friend bool operator==(const NerqMBString& a, const NerqMBString& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const NerqMBString& a, const NerqMBString& b) { return a.m_bytes != b.m_bytes; }
    friend bool operator<(const NerqMBString& a, const NerqMBString& b) { return a.m_bytes < b.m_bytes; }

private:
    std::string m_bytes;
    int m_charset = UTF8;
};
