// Wide string of the maker's base library: UTF-16 code units in a
// std::u16string. Comparison and ordering go by code unit, case-sensitive;
// number formatting and parsing always use the C locale (a dot as decimal
// separator), whatever locale the process runs in.
#pragma once

#include <base/NerqArray.h>
#include <base/NerqMBString.h>

#include <string>

class NerqUnicodeString {
public:
    NerqUnicodeString() = default;
    NerqUnicodeString(const char16_t* text);
    NerqUnicodeString(std::u16string text) : m_text(std::move(text)) {}
    // UTF-8 text, the local 8-bit code page.
    NerqUnicodeString(const char* text);

    // Replaces the content with the bytes of text read in the given charset.
    NerqUnicodeString& FromStd(const std::string& text, int charset = NerqMBString::UTF8);
    std::string ToStd(int charset = NerqMBString::UTF8) const;
    NerqUnicodeString& FromMBString(const NerqMBString& text);
    NerqMBString ToMBString() const;

    const std::u16string& Utf16() const { return m_text; }
    const char16_t* Cstr() const { return m_text.c_str(); }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // The code unit at index; throws std::out_of_range past the end.
    char16_t GetAt(int index) const;
    char16_t operator[](int index) const { return GetAt(index); }

    // Counts beyond the string are clamped; a negative count gives "".
    NerqUnicodeString Left(int count) const;
    NerqUnicodeString Right(int count) const;
    NerqUnicodeString Mid(int first) const;
    NerqUnicodeString Mid(int first, int count) const;

    // Index of the first occurrence at or after start, or -1.
    int Find(const NerqUnicodeString& text, int start = 0) const;
    int Find(char16_t ch, int start = 0) const;
    // Index of the last occurrence, or -1.
    int ReverseFind(char16_t ch) const;

    // Replaces every occurrence, scanning left to right without overlap;
    // returns how many were replaced. An empty pattern replaces nothing.
    int Replace(const NerqUnicodeString& from, const NerqUnicodeString& to);
    int Replace(char16_t from, char16_t to);

    // ASCII case mapping only, so results never depend on the locale.
    NerqUnicodeString& MakeLower();
    NerqUnicodeString& MakeUpper();

    // <0, 0 or >0 by code unit; CompareNoCase folds ASCII letters first.
    int Compare(const NerqUnicodeString& other) const;
    int CompareNoCase(const NerqUnicodeString& other) const;

    // The parts between the separators, empty parts included: "a?b" gives
    // "a" and "b", "abc" gives "abc", "" gives one empty part. An empty
    // separator gives the whole string as its only part.
    NERQ::NerqArray<NerqUnicodeString> Split(const NerqUnicodeString& separator) const;

    // printf-style formatting in the C locale; %s takes UTF-8 char*.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The number at the start of the text as strtod reads it in the C
    // locale (leading blanks skipped, longest valid prefix); 0 when none.
    double ToDouble() const;

    NerqUnicodeString& operator+=(const NerqUnicodeString& other);
    NerqUnicodeString& operator+=(char16_t ch);

    friend bool operator==(const NerqUnicodeString& a, const NerqUnicodeString& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const NerqUnicodeString& a, const NerqUnicodeString& b) { return a.m_text != b.m_text; }
    friend bool operator<(const NerqUnicodeString& a, const NerqUnicodeString& b) { return a.m_text < b.m_text; }
    friend bool operator>(const NerqUnicodeString& a, const NerqUnicodeString& b) { return a.m_text > b.m_text; }
    friend bool operator<=(const NerqUnicodeString& a, const NerqUnicodeString& b) { return a.m_text <= b.m_text; }
    friend bool operator>=(const NerqUnicodeString& a, const NerqUnicodeString& b) { return a.m_text >= b.m_text; }

private:
    std::u16string m_text;
};

NerqUnicodeString operator+(const NerqUnicodeString& a, const NerqUnicodeString& b);
