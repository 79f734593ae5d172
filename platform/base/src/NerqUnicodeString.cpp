#include <base/NerqUnicodeString.h>

#include "CLocale.h"

#include <base/CLocaleScope.h>
#include "Utf8Codec.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Only A-Z and a-z move, by the fixed ASCII offset 32; every other code unit, accented letters
// included, stays as it is.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

// Maps any int to -1, 0 or 1, because u16string::compare may return any magnitude: -7 gives -1.
int Sign(int value) { return (value > 0) - (value < 0); }


// The first vsnprintf works on a copy of args and only measures; a va_list can be walked once, so
// the copy keeps args usable for the real write.
std::string FormatInCLocale(const char* format, va_list args)
{
    const CLocaleScope scope;
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    // A negative result, meaning a format error, or zero leaves the text empty.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // Length + 1 lets vsnprintf put its terminating null in the slot past the last character:
        // "%.1f" with 2.5 measures 3 and writes 4 bytes.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    return text;
}

} // namespace

NerqUnicodeString::NerqUnicodeString(const char16_t* text) : m_text(text ? text : u"") {}

// A null pointer gives an empty string.
NerqUnicodeString::NerqUnicodeString(const char* text) : m_text(Utf8ToUtf16(text ? text : "")) {}

// The charset is ignored; the bytes are always read as UTF-8.
NerqUnicodeString& NerqUnicodeString::FromStd(const std::string& text, int /*charset: UTF-8 on this platform*/)
{
    m_text = Utf8ToUtf16(text);
    return *this;
}

std::string NerqUnicodeString::ToStd(int /*charset: UTF-8 on this platform*/) const
{
    return Utf16ToUtf8(m_text);
}

// Passes the tag on, but FromStd ignores it.
NerqUnicodeString& NerqUnicodeString::FromMBString(const NerqMBString& text)
{
    return FromStd(text.ToStd(), text.GetCharset());
}

NerqMBString NerqUnicodeString::ToMBString() const
{
    return NerqMBString(ToStd());
}

char16_t NerqUnicodeString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        throw std::out_of_range("NerqUnicodeString index out of range");
    return m_text[static_cast<std::size_t>(index)];
}

NerqUnicodeString NerqUnicodeString::Left(int count) const
{
    // A count past the end is clamped by substr: Left(10) of "abc" gives "abc".
    return count <= 0 ? NerqUnicodeString() : NerqUnicodeString(m_text.substr(0, static_cast<std::size_t>(count)));
}

NerqUnicodeString NerqUnicodeString::Right(int count) const
{
    if (count <= 0)
        return NerqUnicodeString();
    if (count >= GetLength())
        return *this;
    return NerqUnicodeString(m_text.substr(m_text.size() - static_cast<std::size_t>(count)));
}

NerqUnicodeString NerqUnicodeString::Mid(int first) const
{
    // A negative start counts as 0, and GetLength as count always reaches the end.
    return Mid(first < 0 ? 0 : first, GetLength());
}

// Like CString::Mid: code units before the start of the string count as taken.
NerqUnicodeString NerqUnicodeString::Mid(int first, int count) const
{
    if (count <= 0)
        return NerqUnicodeString();
    // A negative first uses up part of count: Mid(-2, 5) on "abcdef" becomes Mid(0, 3), giving
    // "abc".
    if (first < 0) {
        count += first;
        first = 0;
    }
    if (count <= 0 || first >= GetLength())
        return NerqUnicodeString();
    return NerqUnicodeString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

int NerqUnicodeString::Find(const NerqUnicodeString& text, int start) const
{
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed, so an empty pattern is found at the end; beyond it
    // the result is -1.
    if (start > GetLength())
        return -1;
    const std::size_t found = m_text.find(text.m_text, static_cast<std::size_t>(start));
    return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

int NerqUnicodeString::Find(char16_t ch, int start) const
{
    // A start past the end makes find return npos, so the result is -1.
    const std::size_t found = m_text.find(ch, static_cast<std::size_t>(start < 0 ? 0 : start));
    return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

int NerqUnicodeString::ReverseFind(char16_t ch) const
{
    const std::size_t found = m_text.rfind(ch);
    return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

int NerqUnicodeString::Replace(const NerqUnicodeString& from, const NerqUnicodeString& to)
{
    if (from.IsEmpty())
        return 0;
    std::u16string result;
    int replaced = 0;
    std::size_t position = 0;
    // Each search resumes after the previous match, so matches never overlap: replacing "aa" in
    // "aaa" by "b" gives "ba" and returns 1.
    for (std::size_t found; (found = m_text.find(from.m_text, position)) != std::u16string::npos;) {
        result.append(m_text, position, found - position);
        result += to.m_text;
        position = found + from.m_text.size();
        ++replaced;
    }
    // With no match, m_text is left untouched and the copy is dropped.
    if (replaced != 0) {
        result.append(m_text, position, std::u16string::npos);
        m_text.swap(result);
    }
    return replaced;
}

int NerqUnicodeString::Replace(char16_t from, char16_t to)
{
    int replaced = 0;
    for (char16_t& c : m_text) {
        if (c == from) {
            c = to;
            ++replaced;
        }
    }
    return replaced;
}

NerqUnicodeString& NerqUnicodeString::MakeLower()
{
    for (char16_t& c : m_text)
        c = AsciiLower(c);
    return *this;
}

NerqUnicodeString& NerqUnicodeString::MakeUpper()
{
    for (char16_t& c : m_text)
        c = AsciiUpper(c);
    return *this;
}

int NerqUnicodeString::Compare(const NerqUnicodeString& other) const
{
    return Sign(m_text.compare(other.m_text));
}

// Folds ASCII only, then compares code unit by code unit; on a shared prefix the shorter string
// sorts first: "ab" against "ABC" gives -1.
int NerqUnicodeString::CompareNoCase(const NerqUnicodeString& other) const
{
    const std::size_t common = std::min(m_text.size(), other.m_text.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t a = AsciiLower(m_text[i]);
        const char16_t b = AsciiLower(other.m_text[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_text.size() == other.m_text.size())
        return 0;
    return m_text.size() < other.m_text.size() ? -1 : 1;
}

NERQ::NerqArray<NerqUnicodeString> NerqUnicodeString::Split(const NerqUnicodeString& separator) const
{
    NERQ::NerqArray<NerqUnicodeString> parts;
    if (separator.IsEmpty()) {
        parts.Add(*this);
        return parts;
    }
    std::size_t position = 0;
    for (std::size_t found; (found = m_text.find(separator.m_text, position)) != std::u16string::npos;) {
        parts.Add(NerqUnicodeString(m_text.substr(position, found - position)));
        position = found + separator.m_text.size();
    }
    parts.Add(NerqUnicodeString(m_text.substr(position)));
    return parts;
}

void NerqUnicodeString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // FormatInCLocale must finish with args before va_end releases them.
    const std::string text = FormatInCLocale(format, args);
    va_end(args);
    FromStd(text);
}

double NerqUnicodeString::ToDouble() const
{
    // Numbers are ASCII; the first other code unit ends the text to parse.
    std::string ascii;
    ascii.reserve(m_text.size());
    // The scan stops at a null or at any non-ASCII unit: "3.5é" is parsed as "3.5".
    for (char16_t c : m_text) {
        if (c == 0 || c >= 0x80)
            break;
        ascii += static_cast<char>(c);
    }
    // No thread-locale switch is needed here; the C locale reads only a dot, so "12,5" gives 12,
    // and empty text gives 0.
    return strtod_l(ascii.c_str(), nullptr, CLocale());
}

NerqUnicodeString& NerqUnicodeString::operator+=(const NerqUnicodeString& other)
{
    m_text += other.m_text;
    return *this;
}

NerqUnicodeString& NerqUnicodeString::operator+=(char16_t ch)
{
    m_text += ch;
    return *this;
}

// Copies a and appends b, so neither operand changes.
NerqUnicodeString operator+(const NerqUnicodeString& a, const NerqUnicodeString& b)
{
    NerqUnicodeString result(a);
    result += b;
    return result;
}
