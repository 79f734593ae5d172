/*
 * Checks OBJ lines as written, apart from tinyobjloader's own reading of numbers and indices.
 * Callbacks hand single lines to ReadObjFaceCorners and CheckObjCoordinates, which split a line on
 * spaces and tabs, skip its keyword and judge each word. HasObjOverlongExponent walks the whole
 * text once before parsing, and ObjByteOrderMarkLength measures a UTF-8 byte order mark. Every
 * function takes a begin and end range and reads no further, and failures come back as message
 * fragments such as "has a corner ..." that the caller prefixes with the face or element.
 */
#include "ObjTileText.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* at, const char* end)
{
    while (at < end && IsBlank(*at))
        ++at;
    return at;
}

const char* WordEnd(const char* at, const char* end)
{
    while (at < end && !IsBlank(*at))
        ++at;
    return at;
}

// A word of the file for a message, cut short when it is long.
std::string Quoted(const char* begin, const char* end)
{
    // Forty characters are kept, followed by "...", so a long word cannot flood the message.
    constexpr std::ptrdiff_t kLongest = 40;
    if (end - begin > kLongest)
        return "\"" + std::string(begin, begin + kLongest) + "...\"";
    return "\"" + std::string(begin, end) + "\"";
}

enum class IndexText { None, Index, NotAnIndex, Zero, TooLarge };

// One field of a corner: empty, or a sign and digits.
IndexText ReadIndex(const char* at, const char* end, long long& index)
{
    // None stands for an empty field, like the middle of "1//3".
    if (at == end)
        return IndexText::None;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+')
        ++at;
    if (at == end)
        return IndexText::NotAnIndex;
    long long magnitude = 0;
    bool tooLarge = false;
    for (; at < end; ++at) {
        if (!IsDigit(*at))
            return IndexText::NotAnIndex;
        magnitude = magnitude * 10 + (*at - '0');
        // Clamping at INT_MAX keeps the sum from overflowing however many digits follow. The loop
        // still runs to the end, so "12345678901x" is NotAnIndex, not TooLarge.
        if (magnitude > INT_MAX) {
            tooLarge = true;
            magnitude = INT_MAX;
        }
    }
    if (tooLarge)
        return IndexText::TooLarge;
    // "0", "-0" and "000" all give Zero.
    if (magnitude == 0)
        return IndexText::Zero;
    index = negative ? -magnitude : magnitude;
    return IndexText::Index;
}

bool ReadCorner(const char* begin, const char* end, ObjCornerText& corner, std::string& error)
{
    long long* fields[3] = {&corner.v, &corner.vt, &corner.vn};
    const char* at = begin;
    // Fields are split at '/', with field 0 the vertex, 1 the texture coordinate and 2 the normal.
    for (int field = 0;; ++field) {
        const char* slash = std::find(at, end, '/');
        if (field == 3) {
            // Only a slash may follow the normal.
            if (at == end)
                return true;
            error = "has a corner " + Quoted(begin, end) + " that is none of v, v/vt, v//vn and v/vt/vn";
            return false;
        }
        switch (ReadIndex(at, slash, *fields[field])) {
        case IndexText::None:
        case IndexText::NotAnIndex:
            if (field == 0) {
                error = "has a corner " + Quoted(begin, end) + " without a usable vertex index";
                return false;
            }
            // An empty vt or vn field passes and leaves that field untouched, while a field
            // holding something that is not an index fails.
            if (at != slash) {
                error = "has a corner " + Quoted(begin, end) + " that is none of v, v/vt, v//vn and v/vt/vn";
                return false;
            }
            break;
        case IndexText::Zero:
            error = "has a corner " + Quoted(begin, end) + " with the index 0; indices count from 1";
            return false;
        case IndexText::TooLarge:
            error = "has a corner " + Quoted(begin, end) + " with an index past 2147483647";
            return false;
        case IndexText::Index:
            break;
        }
        // "1", "1/2" and "1/" all end here.
        if (slash == end)
            return true;
        at = slash + 1;
    }
}

// A number as OBJ writers write it: a sign, digits with a decimal point, an
// exponent.
bool IsDecimal(const char* at, const char* end)
{
    if (at < end && (*at == '+' || *at == '-'))
        ++at;
    const char* digits = at;
    while (at < end && IsDigit(*at))
        ++at;
    // Accepts "1.", ".5", "-3" and "2e5"; rejects ".", "e5", "1e" and "nan".
    bool mantissa = at > digits;
    if (at < end && *at == '.') {
        const char* fraction = ++at;
        while (at < end && IsDigit(*at))
            ++at;
        mantissa = mantissa || at > fraction;
    }
    if (!mantissa)
        return false;
    if (at < end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at < end && (*at == '+' || *at == '-'))
            ++at;
        const char* exponent = at;
        while (at < end && IsDigit(*at))
            ++at;
        if (at == exponent)
            return false;
    }
    // A trailing character, as in "1.5x", fails the word.
    return at == end;
}

// "nan", "inf", "infinity" and the like, as C libraries print them.
bool NamesNonFinite(const char* at, const char* end)
{
    if (at < end && (*at == '+' || *at == '-'))
        ++at;
    // Only the first three letters after a sign are compared, so "Infinity" and "nanq" count too.
    if (end - at < 3)
        return false;
    std::string start(at, at + 3);
    for (char& c : start)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return start == "nan" || start == "inf";
}

bool HasOverlongExponent(const char* at, const char* end)
{
    // Only the first e or E of the word is looked at. "1e300" passes, while "1e99999999999" passes
    // INT_MAX and counts.
    at = std::find_if(at, end, [](char c) { return c == 'e' || c == 'E'; });
    if (at == end)
        return false;
    ++at;
    if (at < end && (*at == '+' || *at == '-'))
        ++at;
    long long exponent = 0;
    for (; at < end && IsDigit(*at); ++at) {
        exponent = exponent * 10 + (*at - '0');
        if (exponent > INT_MAX)
            return true;
    }
    return false;
}

// The number of numbers tinyobjloader reads from a line with this keyword:
// x, y, z and w of a vertex, three of a normal or texture coordinate.
int NumbersRead(const char* at, const char* end)
{
    const char* keyword = WordEnd(at, end);
    const std::string word(at, keyword);
    // Other keywords give 0, so the words of their lines are not checked.
    return word == "v" ? 4 : word == "vn" || word == "vt" ? 3 : 0;
}

} // namespace

bool ReadObjFaceCorners(const char* begin, const char* end, std::vector<ObjCornerText>& corners,
                        std::string& error)
{
    corners.clear();
    // Skips the keyword, then each blank-separated word is one corner.
    const char* at = WordEnd(SkipBlanks(begin, end), end);
    for (at = SkipBlanks(at, end); at < end; at = SkipBlanks(at, end)) {
        const char* word = WordEnd(at, end);
        corners.emplace_back();
        if (!ReadCorner(at, word, corners.back(), error))
            return false;
        at = word;
    }
    return true;
}

bool CheckObjCoordinates(const char* begin, const char* end, int needed, int used, std::string& error)
{
    const char* at = WordEnd(SkipBlanks(begin, end), end);
    // At most used numbers are read, and the line may end early only after needed of them. For "vt
    // 0.5" with needed 1 and used 2 it passes; "vn 1 2" gives "holds 2 numbers; it needs 3".
    for (int i = 0; i < used; ++i) {
        at = SkipBlanks(at, end);
        if (at == end) {
            if (i >= needed)
                return true;
            error = "holds " + std::to_string(i) + (i == 1 ? " number" : " numbers") + "; it needs " +
                    std::to_string(needed);
            return false;
        }
        const char* word = WordEnd(at, end);
        if (!IsDecimal(at, word)) {
            error = "holds " + Quoted(at, word) + ", which is " +
                    (NamesNonFinite(at, word) ? "not a finite number" : "not a number");
            return false;
        }
        at = word;
    }
    return true;
}

std::size_t ObjByteOrderMarkLength(const char* text, std::size_t size)
{
    return size >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF' ? 3 : 0;
}

bool HasObjOverlongExponent(const char* text, std::size_t size)
{
    const char* const end = text + size;
    for (const char* line = text; line < end;) {
        const char* lineEnd = std::find_if(line, end, [](char c) { return c == '\n' || c == '\r'; });
        // tinyobjloader reads a line up to its first NUL byte.
        const char* seen = std::find(line, lineEnd, '\0');
        const char* at = SkipBlanks(line, seen);
        const int numbers = NumbersRead(at, seen);
        at = WordEnd(at, seen);
        for (int i = 0; i < numbers; ++i) {
            at = SkipBlanks(at, seen);
            const char* word = WordEnd(at, seen);
            if (HasOverlongExponent(at, word))
                return true;
            at = word;
        }
        // A "\r\n" leaves an empty line between its two bytes, which has no keyword; a step past
        // end ends the loop.
        line = lineEnd + 1;
    }
    return false;
}
